#!/usr/bin/env bash
# Builds every deliverable and every test, then runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# Tests must never write into a real user's Music or config folders.
export HOME="$(mktemp -d /tmp/kelvane-home-XXXXXX)"
unset XDG_MUSIC_DIR XDG_CONFIG_HOME || true
export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=true CCACHE_DIR="$PWD/build/ccache"

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"
