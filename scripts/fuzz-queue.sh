#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs fuzz campaigns one after another: scripts/fuzz-queue.sh [QUEUE]
# QUEUE (default fuzz/campaigns.txt) lists "TARGET SECONDS" lines; the file is read again
# before each campaign, so lines may be added or moved while the queue runs. A target runs
# once its seed folder fuzz/corpus/TARGET/ exists; a finished one is marked done in
# build-fuzz/campaigns/ and skipped (remove TARGET.done to run it again). Each campaign runs
# under nice -n 19 through scripts/fuzz.sh, its log in build-fuzz/campaigns/TARGET.log, and
# scripts/fuzz-queue.sh --summary prints runs, exec/s, cov, ft and corpus sizes of each log.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEXLO_FUZZ_BUILD:-$root/build-fuzz}
logs="$build/campaigns"

summary() {
  printf '%-24s %6s %10s %7s %6s %7s %13s %13s %s\n' target secs runs exec/s cov ft \
    'corpus start' 'corpus end' crashes
  for log in "$logs"/*.log; do
    [ -f "$log" ] && [ "$(basename "$log")" != queue.log ] || continue
    local name start end runs rate cov ft secs crashes
    name=$(basename "$log" .log)
    start=$(grep -m1 'INITED' "$log" | sed -n 's/.*corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p')
    end=$(grep -E '^#[0-9]+.*(cov|corp):' "$log" | tail -n 1)
    cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$end")
    ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$end")
    end=$(sed -n 's/.*corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$end")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    secs=$(sed -n 's/^# seconds: //p' "$log")
    crashes=$(grep -cE '^==[0-9]+==ERROR|runtime error:|deadly signal|ALARM: working on the last Unit' "$log")
    printf '%-24s %6s %10s %7s %6s %7s %13s %13s %s\n' "$name" "${secs:-?}" "${runs:-?}" \
      "${rate:-?}" "${cov:-?}" "${ft:-?}" "${start:-?}" "${end:-?}" "$crashes"
  done
}

if [ "${1:-}" = --summary ]; then
  summary
  exit 0
fi
queue=${1:-$root/fuzz/campaigns.txt}
mkdir -p "$logs"

next() {
  while read -r target seconds _; do
    [[ -z "$target" || "$target" == \#* ]] && continue
    [ -f "$logs/$target.done" ] && continue
    # A target whose build failed waits five minutes before it is tried again.
    [ -n "$(find "$logs" -maxdepth 1 -name "$target.failed" -mmin -5 2>/dev/null)" ] && continue
    [ -d "$root/fuzz/corpus/$target" ] || continue
    echo "$target ${seconds:-600}"
    return 0
  done <"$queue"
  return 1
}

pending() { grep -vE '^\s*(#|$)' "$queue" | while read -r t _; do [ -f "$logs/$t.done" ] || echo "$t"; done; }

while [ -n "$(pending)" ]; do
  if ! job=$(next); then
    sleep 60 # targets left whose seeds are not there yet
    continue
  fi
  read -r target seconds <<<"$job"
  echo "$(date -u +%H:%M:%S) $target ${seconds}s" | tee -a "$logs/queue.log"
  {
    echo "# started: $(date -u +%FT%TZ)"
    echo "# seconds: $seconds"
    nice -n 19 "$root/scripts/fuzz.sh" "$target" "$seconds"
    echo "# exit: $?"
  } >"$logs/$target.log" 2>&1
  if grep -q 'INITED' "$logs/$target.log"; then
    touch "$logs/$target.done"
  else
    touch "$logs/$target.failed" # never started: a build error; the log says which
  fi
done
echo "$(date -u +%H:%M:%S) queue empty" | tee -a "$logs/queue.log"
