#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-help-pages.sh DATA_DIR
# Every language the program has a language file for has its help page, Help/<CODE>/index.html
# beside the English Help/index.html, with the same sections; and every link of every page
# resolves: a "#name" to an id in the same page, a relative address to a file next to it.
set -euo pipefail
data=$1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

ids() { grep -o '<section id="[^"]*"' "$1" | sed 's/.*id="//; s/"$//'; }

english=$data/Help/index.html
pages=("$english")
for lang in "$data"/Lang*.ini; do
  code=$(basename "$lang" .ini)
  code=${code#Lang}
  [ "$code" = 0409 ] && continue
  page=$data/Help/$code/index.html
  if [ ! -f "$page" ]; then
    fail "no help page for the language $code ($page)"
    continue
  fi
  pages+=("$page")
  [ "$(ids "$page")" = "$(ids "$english")" ] || fail "$page has other sections than $english"
  grep -q '<html lang="en"' "$page" && fail "$page says it is in English"
done

for page in "${pages[@]}"; do
  dir=$(dirname "$page")
  while read -r link; do
    case $link in
      http://* | https://* | mailto:*) ;;
      '#'*) grep -q "id=\"${link#\#}\"" "$page" || fail "$page: no element with the id of $link" ;;
      *) [ -e "$dir/${link%%#*}" ] || fail "$page: $link leads to no file" ;;
    esac
  done < <(grep -o '\(href\|src\)="[^"]*"' "$page" | sed 's/^[a-z]*="//; s/"$//')
done

[ "$failures" -eq 0 ] || exit 1
echo "help pages: ${#pages[@]}, every link resolves"
