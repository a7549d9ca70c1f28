#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the logic tests, the real-desktop tests
# under Xvfb, the logic tests again under AddressSanitizer and UndefinedBehaviorSanitizer, each benchmark
# once, the whole-program benchmark once with short phases, and each fuzz target for a short while.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

# The tests keep to private homes of their own (each test program makes one, and scripts/with-x11.sh gives one
# to what it starts): the run fails if it changed anything under the real home, files or folders. Left out are
# the compiler cache, which the builds fill, the repository itself when it lives under the home, and the folders
# below the home named in NOKTO_HOME_CHECK_IGNORE (separated by spaces), for programs of the machine's own that
# write there meanwhile (a browser, an editor).
home_check_skips=("$root")
if command -v ccache >/dev/null; then
  ccache_dir="${CCACHE_DIR:-$(ccache -k cache_dir 2>/dev/null || true)}"
  if [ -n "$ccache_dir" ]; then
    # Made now, so that the first build making it does not count as a change.
    mkdir -p "$ccache_dir"
    home_check_skips+=("$ccache_dir")
  fi
fi
for skipped in ${NOKTO_HOME_CHECK_IGNORE:-}; do
  home_check_skips+=("$HOME/$skipped")
done
home_listing() { # each folder, and each file with its size and time of change, sorted
  local prune=() skipped
  for skipped in "${home_check_skips[@]}"; do
    prune+=(-path "${skipped%/}" -o)
  done
  { find "$HOME" -xdev \( "${prune[@]}" -false \) -prune -o \( -type d -printf '%p/\n' \) -o -printf '%p %s %T@\n' \
      2>/dev/null || true; } | LC_ALL=C sort
}
mkdir -p "$root/build-test"
home_before="$root/build-test/home-before-tests.txt"
home_listing >"$home_before"

jobs="$(nproc 2>/dev/null || echo 2)"

echo "== build (warnings are errors)"
# Line tables only (-g1), as the test programs have anyway: backtraces and reports still give file and line, and
# the program's own sources compile about a quarter faster than with full debug information (which the
# program's ordinary build keeps).
"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOKTO_WERROR=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"

# The sanitizer and fuzz builds compile while the tests of the first build run: the real-desktop ones mostly
# wait on their X server, and the others leave cores idle between processes. The builds run at the lowest
# priority, so the tests' programs never wait for a core; their output goes to a log, shown when they fail.
echo "== sanitizer and fuzz builds, in the background while the tests of the first build run"
builds_log="$root/build-test/background-builds.log"
# A session of their own, so that leaving early (a failure, Ctrl-C) stops the compilers too. The sanitizer build
# compiles each folder of the program as one unit, so two files of a folder that share a private name fail here
# even when the first build's batches keep them apart. It leaves out the desktop backend but builds the views,
# whose offscreen tests then run under the sanitizers too: a control that outlives what it calls shows there.
setsid bash -c 'set -e
  nice -n 19 "$1/scripts/build.sh" "$1/build-asan" -DCMAKE_BUILD_TYPE=Debug -DNOKTO_WERROR=ON \
    -DNOKTO_SANITIZE=ON -DNOKTO_BUILD_LINUX=OFF -DNOKTO_BUILD_VIEWS=ON -DNOKTO_BUILD_BENCH=OFF \
    -DNOKTO_SOURCE_BATCH_SIZE=0
  nice -n 19 "$1/scripts/fuzz.sh" --build-only' background-builds "$root" >"$builds_log" 2>&1 &
builds=$!
trap 'kill -- "-$builds" 2>/dev/null || true' EXIT

echo "== logic and view tests"
# The view tests wait for Qt's own timers in real time; beside the background builds a loaded machine can
# starve one of them, so a failed test is run again (at most three times in all) before it counts.
ctest --test-dir "$root/build-test" --output-on-failure --parallel "$jobs" -LE x11 --repeat until-pass:3

echo "== real-desktop tests (Xvfb, openbox, D-Bus)"
x11_status=0
if ctest --test-dir "$root/build-test" -N -L x11 | grep -q 'Total Tests: [1-9]'; then
  # A real X server under a loaded machine can be slow to map or repaint a window; a test that fails is run
  # again (at most three times in all) before it counts as failed.
  "$root/scripts/with-x11.sh" ctest --test-dir "$root/build-test" --output-on-failure -L x11 --repeat until-pass:3 ||
    x11_status=$?
fi
builds_status=0
wait "$builds" || builds_status=$?
trap - EXIT
if [ "$builds_status" -ne 0 ]; then
  tail -n 80 "$builds_log"
  echo "test: the sanitizer or fuzz build failed (whole output in $builds_log)" >&2
  exit 1
fi
[ "$x11_status" -eq 0 ] || exit "$x11_status"

echo "== logic and view tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# intercept_tls_get_addr=0: this compiler's sanitizer runtime can take a thread-local block of a library that
# was opened and closed again (the network library is) for an old C library's header, and its leak checker then
# crashes at exit after every test passed. The leak check itself stays on.
# The leak check skips what the system's font library keeps for the life of the process (tests/views/leaks.supp).
ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/views/leaks.supp" \
  ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$jobs" -LE x11

echo "== benchmarks, once each"
if [ -x "$root/build-test/bench/nokto_bench" ]; then
  "$root/build-test/bench/nokto_bench" --benchmark_min_time=0.01
fi
echo "== fuzzing (clang, AddressSanitizer and UndefinedBehaviorSanitizer), 20 s per target"
"$root/scripts/fuzz.sh" 20

echo "== the whole program on a private desktop, once with short phases (it reports figures, never fails on them)"
if [ -x "$root/build-test/bench/nokto_run_probe" ]; then
  # Like the real-desktop tests, a run the loaded machine could not drive gets one more try.
  python3 "$root/bench/run_bench.py" --build "$root/build-test" --short ||
    python3 "$root/bench/run_bench.py" --build "$root/build-test" --short
fi
echo "== the home as the run found it"
home_changes="$(home_listing | diff "$home_before" - | grep '^[<>]' || true)"
if [ -n "$home_changes" ]; then
  echo "$home_changes" | head -n 40
  echo "test: the run changed what is under $HOME ($(echo "$home_changes" | wc -l) lines: < before, > after)" >&2
  exit 1
fi
echo "home: nothing under $HOME changed"
echo "== all tests passed"
