#!/usr/bin/env bash
# Builds the seven bundles and installs them where Linux hosts look for VST3 plug-ins.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"
build="${HALVO_BUILD_DIR:-$root/build}"
jobs="${HALVO_JOBS:-$(nproc)}"
dest="${VST3_DIR:-$HOME/.vst3}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs" --target halvo_bundles
mkdir -p "$dest"
found=0
while IFS= read -r -d '' bundle; do
    rm -rf "$dest/$(basename "$bundle")"
    cp -R "$bundle" "$dest/"
    echo "Installed $dest/$(basename "$bundle")"
    found=1
done < <(find "$build/plugins" -path '*/Release/VST3/*.vst3' -prune -type d -print0)
[ "$found" -eq 1 ] || { echo "No bundle was built" >&2; exit 1; }
