#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-screenshots.sh SOURCE_DIR METAINFO BASE_URL
# Every picture the metainfo, README.md and docs/guide.md show is a PNG in docs/screenshots
# (the metainfo's at BASE_URL/docs/screenshots/), and every PNG there is shown somewhere.
set -euo pipefail
source_dir=$1 metainfo=$2 base_url=$3
shots=docs/screenshots
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

is_png() { [ -f "$1" ] && [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }

used=()
mapfile -t images < <(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$metainfo")
[ ${#images[@]} -gt 0 ] || fail "$metainfo lists no screenshot"
for url in "${images[@]}"; do
  relative=${url#"$base_url"/}
  if [ "$relative" = "$url" ] || [[ $relative != "$shots"/* ]]; then
    fail "metainfo image $url is not under $base_url/$shots/"
    continue
  fi
  is_png "$source_dir/$relative" || fail "metainfo image $url: no PNG $relative"
  used+=("$relative")
done

for doc in README.md docs/guide.md; do
  [ -f "$source_dir/$doc" ] || { fail "$doc is missing"; continue; }
  mapfile -t links < <(grep -o '!\[[^]]*\]([^)]*)' "$source_dir/$doc" | sed 's/.*](\(.*\))/\1/')
  [ ${#links[@]} -gt 0 ] || fail "$doc shows no picture"
  for link in "${links[@]}"; do
    relative=$(realpath -m --relative-to="$source_dir" "$source_dir/$(dirname "$doc")/$link")
    is_png "$source_dir/$relative" || fail "$doc shows $link: no PNG $relative"
    used+=("$relative")
  done
done

for png in "$source_dir/$shots"/*.png; do
  [ -e "$png" ] || continue
  relative=$shots/$(basename "$png")
  [[ " ${used[*]} " == *" $relative "* ]] || fail "$relative is shown nowhere: delete it or use it"
done

[ "$failures" -eq 0 ] || exit 1
echo "screenshots: ${#images[@]} in the metainfo, all present and shown"
