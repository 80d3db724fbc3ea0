#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-desktop-languages.sh DATA_DIR DESKTOP_FILE...
# Every language the program has a language file for is spoken by the desktop entries too:
# each entry has a Comment (and GenericName, where it has one) in the language's locale.
set -euo pipefail
data=$1
shift
declare -A locale=([0407]=de [040C]=fr [0410]=it [0411]=ja [0412]=ko [0415]=pl [0416]=pt_BR
  [0419]=ru [0804]=zh_CN [0C0A]=es)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for lang in "$data"/Lang*.ini; do
  code=$(basename "$lang" .ini)
  code=${code#Lang}
  [ "$code" = 0409 ] && continue
  name=${locale[$code]:-}
  if [ -z "$name" ]; then
    fail "Lang$code.ini: this check knows no locale for it"
    continue
  fi
  for entry in "$@"; do
    for key in Comment GenericName; do
      grep -q "^$key=" "$entry" || continue
      grep -q "^$key\[$name\]=." "$entry" || fail "$(basename "$entry") has no $key[$name]"
    done
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "desktop entries: translated for every language file"
