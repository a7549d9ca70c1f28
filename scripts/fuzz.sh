#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) in their own
# build folder and runs each for a while, starting from its seed corpus in fuzz/corpus/. New inputs go to a
# scratch folder, never into the tree. A finding fails the script with the target's report and the input
# that caused it. The targets run side by side, as many at once as there are cores, each for the whole time
# given, so the stage takes about one target's time on a machine with a core per target.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 20)
#        scripts/fuzz.sh --build-only           (builds the targets and runs none)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
jobs="$(nproc 2>/dev/null || echo 2)"

# The compiler launcher (ccache where it is installed) is set in fuzz/CMakeLists.txt. Line tables (-g1) are all a
# finding's report needs.
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  >/dev/null
cmake --build "$build" --parallel "$jobs"
if [ "${1:-}" = "--build-only" ]; then
  exit 0
fi
seconds="${1:-20}"

targets=(AutomationUrlFuzzer SettingsFileFuzzer NotificationPayloadFuzzer WindowRecordsFuzzer
         UpdateManifestFuzzer TreeValidationFuzzer)
scratch="$(mktemp -d /tmp/nokto-fuzz-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

# One target for the given time; its status goes to a file, as the targets run in the background.
fuzz_one() {
  local target="$1" status=0
  mkdir -p "$scratch/$target"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$scratch/$target-" \
    "$scratch/$target" "$root/fuzz/corpus/$target" >"$scratch/$target.log" 2>&1 || status=$?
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
  log="$scratch/$target.log"
  if [ "$(cat "$scratch/$target.status")" != 0 ]; then
    tail -n 60 "$log"
    echo "fuzz: $target found a fault; the input is kept in build-fuzz/ as:" "$(cd "$scratch" && ls "$target"-* 2>/dev/null)" >&2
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
