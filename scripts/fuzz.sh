#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) in their own
# build folder and runs each for a while, starting from its seed corpus in fuzz/corpus/. New inputs go to a
# scratch folder, never into the tree. A finding stops the script with the target's report and the input
# that caused it. Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 20)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
build="$root/build-fuzz"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel "$jobs"

scratch="$(mktemp -d /tmp/nokto-fuzz-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
for target in AutomationUrlFuzzer SettingsFileFuzzer NotificationPayloadFuzzer WindowRecordsFuzzer \
              UpdateManifestFuzzer TreeValidationFuzzer; do
  mkdir -p "$scratch/$target"
  log="$scratch/$target.log"
  echo "== fuzz $target for ${seconds} s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
       "$build/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$scratch/$target-" \
       "$scratch/$target" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $target found a fault; the input is kept as:" "$scratch/$target"-* >&2
    cp "$scratch/$target"-* "$root/build-fuzz/" 2>/dev/null || true
    exit 1
  fi
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
  corpus="$(ls "$scratch/$target" "$root/fuzz/corpus/$target" | grep -vc ':$\|^$' || true)"
  echo "fuzz: $target: $executions runs, $rate per second, seeds $(ls "$root/fuzz/corpus/$target" | wc -l), corpus now $corpus"
done
