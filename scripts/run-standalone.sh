#!/usr/bin/env bash
# Builds the standalone program (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=true
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF
cmake --build build/release --target KelvaneDrums_Standalone

app="build/release/wrappers/KelvaneDrums_artefacts/Release/Standalone/Kelvane Drums"
if [ -n "${DISPLAY:-}" ]; then
    exec "$app"
else
    echo "No X display: starting under Xvfb."
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$app"
fi
