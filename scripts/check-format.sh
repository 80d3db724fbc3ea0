#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what the project's .clang-format makes of it,
# and names the files (mend with: clang-format -i FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
report=$(git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run 2>&1 || true)
unformatted=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
  printf 'Not formatted with the project'"'"'s .clang-format (run clang-format -i on them):\n' >&2
  printf '  %s\n' $unformatted >&2
  exit 1
fi
