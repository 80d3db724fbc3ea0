#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a tracked C++ file differs from what the project's .clang-format makes of it
# or does not start with the licence line,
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

# Every C++ file carries the project's licence line first.
unlicensed=$(git ls-files -z -- '*.cpp' '*.h' | xargs -0 awk 'FNR == 1 && $0 != "// SPDX-License-Identifier: GPL-3.0-or-later" { print FILENAME }')
if [ -n "$unlicensed" ]; then
  printf 'Missing "// SPDX-License-Identifier: GPL-3.0-or-later" as the first line:\n' >&2
  printf '  %s\n' $unlicensed >&2
  exit 1
fi
