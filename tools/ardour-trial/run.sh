#!/usr/bin/env bash
# One command for the whole Ardour trial:
#   tools/ardour-trial/run.sh BUNDLES OUT [trial.py options]
# BUNDLES: a folder holding the suite's .vst3 bundles, or a build folder (its
# plugins/*/*_artefacts/Release/VST3/*.vst3 are taken). OUT: where sessions, renders and the
# reports (probe.md, sync.md, bdthru.md and their .json) go. Builds the label probe first.
set -euo pipefail
[ $# -ge 2 ] || { sed -n 2,7p "$0"; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bundles=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
build="${HALVO_TRIAL_BUILD_DIR:-$root/build-trial}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVO_BUILD_TESTS=OFF \
    -DHALVO_BUILD_BENCH=OFF -DHALVO_BUILD_ARDOUR_TRIAL=ON > "$out/probe-build.log"
cmake --build "$build" -j "${HALVO_JOBS:-$(nproc)}" --target halvo_label_probe_VST3 >> "$out/probe-build.log"
probe="$build/tools/ardour-trial/halvo_label_probe_artefacts/Release/VST3"

if ! compgen -G "$bundles/*.vst3" > /dev/null; then
    rm -rf "$out/bundles" && mkdir -p "$out/bundles"
    find "$bundles" -path '*/Release/VST3/*.vst3' -prune -type d ! -name 'Halvoro Label Probe.vst3' \
        -exec cp -R {} "$out/bundles/" \;
    bundles="$out/bundles"
fi
compgen -G "$bundles/*.vst3" > /dev/null || { echo "no .vst3 bundle in $bundles" >&2; exit 1; }

python3 "$here/trial.py" all --bundles "$bundles" --probe "$probe" --out "$out" "$@"
