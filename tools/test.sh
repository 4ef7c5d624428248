#!/usr/bin/env bash
# Builds everything (bundles, tests, benchmarks) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
build="${HALVO_BUILD_DIR:-$root/build}"
jobs="${HALVO_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
export JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600
