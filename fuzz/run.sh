#!/usr/bin/env bash
# Runs fuzz targets for SECONDS each, from the seeds in corpus/<target>/ and what earlier runs
# of this build kept in BUILD_DIR/work/<target>/ (where new inputs go: the seeds in the tree are
# never written). One line per target says how many inputs ran in how many seconds and whether
# one crashed; a crash leaves its input in BUILD_DIR/artifacts/, shows the end of its report
# and fails the run.
#
#   run.sh BUILD_DIR SECONDS [TARGET...]   every target built there when none is named;
#                                          FUZZ_JOBS targets at a time (default 1)
set -u
if [ $# -lt 2 ]; then
  echo "usage: run.sh BUILD_DIR SECONDS [TARGET...]" >&2
  exit 2
fi
# Absolute, since some targets work in a scratch directory of their own.
build=$(cd "$1" && pwd) seconds=$2
shift 2
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
jobs=${FUZZ_JOBS:-1}
mkdir -p "$build/work" "$build/artifacts" "$build/logs"
if [ $# -eq 0 ]; then
  for program in "$build"/*_fuzz; do
    [ -x "$program" ] && set -- "$@" "$(basename "$program" _fuzz)"
  done
  if [ $# -eq 0 ]; then
    echo "no fuzz targets in $build" >&2
    exit 2
  fi
fi

# The value of a final statistic libFuzzer printed, 0 when it printed none.
stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -n 1 | grep . || echo 0; }

run_one() {
  local target=$1
  local log=$build/logs/$target.log result=$build/logs/$target.result
  mkdir -p "$build/work/$target"
  local started=$SECONDS
  "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$build/work/$target" "$seeds/$target" \
    >"$log" 2>&1
  local code=$? took=$((SECONDS - started))
  local runs; runs=$(stat number_of_executed_units "$log")
  if [ "$code" -eq 0 ]; then
    echo "$target: $runs runs in $took s, 0 crashes" >"$result"
  else
    {
      echo "$target: CRASH after $runs runs in $took s (exit $code), log $log"
      grep -E "^(==[0-9]+==ERROR|SUMMARY|fuzz: |artifact_prefix|Test unit written)" "$log" | head -n 20
    } >"$result"
  fi
  return "$code"
}

for target in "$@"; do
  rm -f "$build/logs/$target.result"
  run_one "$target" &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
done
wait

failed=0
for target in "$@"; do
  cat "$build/logs/$target.result" 2>/dev/null || echo "$target: did not run"
  grep -q " 0 crashes$" "$build/logs/$target.result" 2>/dev/null || failed=1
done
exit "$failed"
