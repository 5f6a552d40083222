#!/usr/bin/env bash
# Builds every deliverable and every test, then runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# Formatting first: a format fault fails before anything is built.
bash scripts/check-format.sh

# Tests must never write into a real user's Music or config folders.
export HOME="$(mktemp -d /tmp/kelvane-home-XXXXXX)"
unset XDG_MUSIC_DIR XDG_CONFIG_HOME || true
export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=true CCACHE_DIR="$PWD/build/ccache"

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build/test -j "$jobs"
# The host tests open the editor in windows of their own: they need an X display.
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --test-dir build/test --output-on-failure -j "$jobs"

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer, without the plug-ins
# and their host tests (the pass above runs those).
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON -DKELVANE_PLUGINS=OFF -DKELVANE_BENCH=OFF
cmake --build build/asan -j "$jobs"
# The editor's window tests (dialogs, the overwrite question, keyboard focus) need a display here too.
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --test-dir build/asan --output-on-failure -j "$jobs"

# The tests that run the processor on several threads at once (a host thread restoring states
# beside parameter moves, the timers and the pool) under ThreadSanitizer: any data race fails.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-fsanitize=thread \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DKELVANE_PLUGINS=OFF -DKELVANE_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target processor_tests
TSAN_OPTIONS=halt_on_error=1:history_size=7 build/tsan/tests/processor_tests \
    --gtest_filter='ProcessorState.RestoreOnAHostThread*:ProcessorState.RestoredValuesStayExact*'

# Every reader of outside data under libFuzzer for a bounded time, all targets at once, each on a
# copy of its seed corpus so that the repository is left as it was. Any crash, leak, hang or
# broken invariant fails the run; the inputs that caused it stay in the printed folder.
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_FUZZ=ON
cmake --build build/fuzz -j "$jobs"
fuzz_work="$(mktemp -d /tmp/kelvane-fuzz-XXXXXX)"
targets=(project_document plugin_state controller_links audio_import)
pids=()
for name in "${targets[@]}"; do
    mkdir -p "$fuzz_work/$name/corpus" "$fuzz_work/$name/found"
    cp -R "tests/fuzz/corpus/$name/." "$fuzz_work/$name/corpus/"
    "build/fuzz/tests/fuzz/fuzz_$name" -max_total_time=60 -rss_limit_mb=2048 -timeout=60 \
        -artifact_prefix="$fuzz_work/$name/found/" "$fuzz_work/$name/corpus" >"$fuzz_work/$name/log" 2>&1 &
    pids+=($!)
done
fuzz_failed=0
for i in "${!targets[@]}"; do
    name=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "fuzz_$name: $(grep -E '^Done [0-9]+ runs' "$fuzz_work/$name/log" | tail -1)"
    else
        echo "fuzz_$name FAILED (inputs in $fuzz_work/$name/found):"
        tail -n 80 "$fuzz_work/$name/log"
        fuzz_failed=1
    fi
done
[ "$fuzz_failed" -eq 0 ] || exit 1
rm -rf "$fuzz_work"
