#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one fuzz target under libFuzzer: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer flags...]
# Builds it in build-fuzz (clang, AddressSanitizer and UndefinedBehaviorSanitizer, the
# libraries it links with coverage counters) and runs it for SECONDS (default 600), starting
# from the seeds in fuzz/corpus/TARGET/ and what earlier runs found (build-fuzz/corpus/TARGET/,
# where new inputs go), with fuzz/dict/TARGET.dict when there is one. Crashes and timeouts
# are kept in build-fuzz/artifacts/TARGET/. Flags given after SECONDS override the defaults
# (-timeout=2 -rss_limit_mb=2048, -max_len fitted to the target's input).
#
# scripts/fuzz.sh --replay TARGET runs the target once over its committed seeds only and
# prints libFuzzer's coverage counters and what the seeds reach ("Loaded N modules (M inline
# 8-bit counters)", "INITED cov: X ft: Y"). VEXLO_FUZZ_BUILD picks another build folder, e.g.
# one configured with -DVEXLO_FUZZ_INSTRUMENT_LIBRARIES=OFF for the figures of a target whose
# own file alone carries counters.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
replay=0
if [ "${1:-}" = --replay ]; then
  replay=1
  shift
fi
if [ $# -lt 1 ] || [[ "$1" == -* ]]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer flags...]" >&2
  echo "       scripts/fuzz.sh --replay TARGET" >&2
  exit 2
fi
target=$1
seconds=${2:-600}
shift
[ $# -gt 0 ] && shift
build=${VEXLO_FUZZ_BUILD:-$root/build-fuzz}

# The largest input the target's format can hold; longer inputs only slow the fuzzer down.
case "$target" in
  macro_area_fuzz) max_len=65535 ;; # the largest macro area
  profile_file_fuzz | profile_text_fuzz) max_len=65536 ;; # a profile file with one macro, a document
  sim_state) max_len=20480 ;; # the simulated keyboard's state file
  ini_reader_fuzz | skin_value_fuzz) max_len=16384 ;; # the largest language and skin files
  keymap_block_fuzz) max_len=9216 ;; # a key-map block, the factory block and a key table
  focus_input_fuzz | device_reply_fuzz) max_len=8192 ;; # a focus report or rule line; 128 replies
  instance_message_fuzz | user_colour_fuzz) max_len=8192 ;; # the longest focus report; a colour file
  key_event_fuzz) max_len=2048 ;; # a descriptor and a run of event reports
  text_format_fuzz | cli_args_fuzz) max_len=1024 ;; # a language text, a command line
  *) max_len=4096 ;; # report descriptors, SDK packets, simulator requests and lines, sysfs texts
esac

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLO_UI=OFF \
    -DVEXLO_BENCH=OFF -DVEXLO_SANITIZE=ON -DVEXLO_WERROR=ON -DCMAKE_CXX_COMPILER=clang++
fi
# One build at a time in a folder: a campaign queue and a replay may share it.
flock "$build/.fuzz-build.lock" cmake --build "$build" --target "$target" -j "${VEXLO_FUZZ_JOBS:-2}"
program=$(find "$build/fuzz" -type f -name "$target" -perm -u+x | head -n 1)
if [ -z "$program" ]; then
  echo "fuzz.sh: no fuzz target '$target' (clang with VEXLO_SANITIZE=ON builds them)" >&2
  exit 2
fi
seeds="$root/fuzz/corpus/$target"
dict="$root/fuzz/dict/$target.dict"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if [ "$replay" = 1 ]; then
  "$program" -runs=0 -max_len="$max_len" "$seeds" 2>&1 \
    | grep -E 'inline 8-bit counters|INITED' | sed "s|^|$target: |"
  exit "${PIPESTATUS[0]}"
fi

work="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$work" "$artifacts"
corpora=("$work")
[ -d "$seeds" ] && corpora+=("$seeds")
flags=(-max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -max_len="$max_len"
  -artifact_prefix="$artifacts/" -print_final_stats=1)
[ -f "$dict" ] && flags+=(-dict="$dict")
exec "$program" "${flags[@]}" "$@" "${corpora[@]}"
