#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) in their own
# build folder and runs each for a while, starting from its seed corpus in fuzz/corpus/. New inputs go to a
# scratch folder, never into the tree. A finding fails the script with the target's report and the input
# that caused it. The targets run side by side, as many at once as there are cores, each for the whole time
# given, so the stage takes about one target's time on a machine with a core per target.
# Each target's log is kept in build-fuzz/logs/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
jobs="$(nproc 2>/dev/null || echo 2)"

usage() {
  cat <<'TEXT'
Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   builds the fuzz targets and runs each for that many seconds (20)
       scripts/fuzz.sh --build-only           builds the targets and runs none
       scripts/fuzz.sh --help                 prints this
TEXT
}
build_only=0
seconds=20
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  --build-only) build_only=1 ;;
  "") ;;
  -*)
    echo "fuzz: unknown option: $1" >&2
    usage >&2
    exit 2 ;;
  *[!0-9]* | 0*)
    echo "fuzz: not a number of seconds above 0: $1" >&2
    usage >&2
    exit 2 ;;
  *) seconds="$1" ;;
esac
if [ "$#" -gt 1 ]; then
  echo "fuzz: one argument at most" >&2
  usage >&2
  exit 2
fi

# The compiler launcher (ccache where it is installed) is set in fuzz/CMakeLists.txt. Line tables (-g1) are all a
# finding's report needs.
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  >/dev/null
cmake --build "$build" --parallel "$jobs"
if [ "$build_only" -eq 1 ]; then
  exit 0
fi

targets=(AutomationUrlFuzzer SettingsFileFuzzer NotificationPayloadFuzzer WindowRecordsFuzzer
         UpdateManifestFuzzer TreeValidationFuzzer)
scratch="$(mktemp -d /tmp/nokto-fuzz-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
logs="$build/logs"
mkdir -p "$logs"

# One target for the given time; its status goes to a file, as the targets run in the background.
fuzz_one() {
  local target="$1" status=0
  mkdir -p "$scratch/$target"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$scratch/$target-" \
    "$scratch/$target" "$root/fuzz/corpus/$target" >"$logs/$target.log" 2>&1 || status=$?
  echo "$status" >"$scratch/$target.status"
}

echo "== fuzz ${targets[*]} for ${seconds} s each, ${jobs} at a time"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  fuzz_one "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  log="$logs/$target.log"
  if [ "$(cat "$scratch/$target.status")" != 0 ]; then
    tail -n 60 "$log"
    echo "fuzz: $target found a fault (its log: build-fuzz/logs/$target.log); the input is kept in build-fuzz/ as:" "$(cd "$scratch" && ls "$target"-* 2>/dev/null)" >&2
    cp "$scratch/$target"-* "$build/" 2>/dev/null || true
    failed=1
    continue
  fi
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
  corpus="$(ls "$scratch/$target" "$root/fuzz/corpus/$target" | grep -vc ':$\|^$' || true)"
  echo "fuzz: $target: $executions runs, $rate per second, seeds $(ls "$root/fuzz/corpus/$target" | wc -l), corpus now $corpus"
done
exit "$failed"
