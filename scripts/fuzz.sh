#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer flags...]
# Builds it in build-fuzz (clang, AddressSanitizer and UndefinedBehaviorSanitizer, the
# libraries it links with coverage counters) and runs it for SECONDS (default 600), starting
# from the seeds in fuzz/corpus/TARGET/ and what earlier runs found (build-fuzz/corpus/TARGET/,
# where new inputs go), with fuzz/dict/TARGET.dict when there is one. Crashes and timeouts
# are kept in build-fuzz/artifacts/TARGET/. Flags given after SECONDS override the defaults
# (-timeout=2 -rss_limit_mb=2048, -max_len fitted to the target's input).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [[ "$1" == -* ]]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer flags...]" >&2
  exit 2
fi
target=$1
seconds=${2:-600}
shift
[ $# -gt 0 ] && shift
build=${VEXLO_FUZZ_BUILD:-$root/build-fuzz}

# The largest input the target's format can hold; longer inputs only slow the fuzzer down.
case "$target" in
  focus_input_fuzz) max_len=8192 ;; # a focus report's body, or a rule line and a title
  macro_area_fuzz) max_len=65535 ;; # the largest macro area
  profile_file_fuzz) max_len=16384 ;; # steering bytes and a profile file's tail
  *) max_len=4096 ;; # report descriptors, keymap blocks, INI texts, simulator inputs
esac

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLO_UI=OFF \
    -DVEXLO_BENCH=OFF -DVEXLO_SANITIZE=ON -DVEXLO_WERROR=ON -DCMAKE_CXX_COMPILER=clang++
fi
cmake --build "$build" --target "$target" -j "${VEXLO_FUZZ_JOBS:-2}"
program=$(find "$build/fuzz" -type f -name "$target" -perm -u+x | head -n 1)
if [ -z "$program" ]; then
  echo "fuzz.sh: no fuzz target '$target' (clang with VEXLO_SANITIZE=ON builds them)" >&2
  exit 2
fi

work="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$work" "$artifacts"
corpora=("$work")
[ -d "$root/fuzz/corpus/$target" ] && corpora+=("$root/fuzz/corpus/$target")
flags=(-max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -max_len="$max_len"
  -artifact_prefix="$artifacts/" -print_final_stats=1)
[ -f "$root/fuzz/dict/$target.dict" ] && flags+=(-dict="$root/fuzz/dict/$target.dict")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$program" "${flags[@]}" "$@" "${corpora[@]}"
