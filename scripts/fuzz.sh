#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer under the address and undefined-behaviour
# sanitizers, and runs them all at once for SECONDS each (default 60; as long as one likes).
#   scripts/fuzz.sh [SECONDS] [TARGET...]      targets: see fuzz/CMakeLists.txt
# New inputs go to build-fuzz/corpus/TARGET (the seeds in fuzz/corpus stay as they are); a
# crash or hang leaves its input in build-fuzz/artifacts/TARGET/: fix it, then keep the input
# in fuzz/regressions/TARGET/, which every normal test run replays.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
out="${SKARM_FUZZ_BUILD:-$here/build-fuzz}"
mkdir -p "$out"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(form endpoints http client_replies settings policy device_store replay_file)
fi

CC=clang-14 CXX=clang++-14 bash "$here/scripts/build.sh" "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKARM_FUZZ=ON \
  -DSKARM_WINDOW=OFF -DSKARM_BENCHMARKS=OFF >"$out/build.log" 2>&1 || { tail -40 "$out/build.log"; exit 1; }

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/artifacts/$t"
  # -timeout: an input that takes this long is a hang; -rss_limit_mb: one that eats memory.
  # The HTTP target's server frees a connection on its own threads after the input is done,
  # which libFuzzer's per-input leak check takes for a leak; leaks are the other targets' and
  # the sanitizer test run's to find.
  leaks=1
  if [ "$t" = http ]; then leaks=0; fi
  # Git keeps no empty folders: a target without kept regressions has no folder for them, and
  # libFuzzer refuses a corpus folder that is not there.
  inputs=("$out/corpus/$t" "$here/fuzz/corpus/$t")
  if [ -d "$here/fuzz/regressions/$t" ]; then inputs+=("$here/fuzz/regressions/$t"); fi
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=$leaks" "$out/fuzz/fuzz_$t" "${inputs[@]}" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$t/" >"$out/fuzz_$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  # A run that died early prints no statistics; that must not end the script before its report.
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/fuzz_$t.log" | grep -o '[0-9]*$' | tail -1 || true)"
  echo "fuzz $t: ${runs:-?} inputs in ${seconds} s, $status"
  if [ "$status" = FAILED ]; then
    grep -E "ERROR|==[0-9]+==|invariant|Test unit written|SUMMARY|No such file" "$out/fuzz_$t.log" | head -20 || true
  fi
done
exit "$failed"
