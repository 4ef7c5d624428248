#pragma once

// Everything an editor of the suite is built from.
#include "editor-kit/EasyDefinition.h"
#include "editor-kit/EasyView.h"
#include "editor-kit/EditorFrame.h"
#include "editor-kit/Hover.h"
#include "editor-kit/Look.h"
#include "editor-kit/Meters.h"
#include "editor-kit/Module.h"
#include "editor-kit/NeonScreen.h"
#include "editor-kit/Palette.h"
