#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-man-pages.sh MAN_DIR VEXLO VEXLOCTL VEXLO_SIM
# Each built manual page renders without a warning, has its sections, and names every
# command, option and exit code that its program's --help lists.
set -euo pipefail
man_dir=$1 vexlo=$2 vexloctl=$3 vexlo_sim=$4
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The page as text, one paragraph a line where it fits (no hyphenation, wide lines).
render() {
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man --warnings --nh --nj -l "$1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$1 renders with warnings: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=1000 man --nh --nj -l "$1" 2>/dev/null | col -bx
}

# The lines of section $2 of the rendered page $1.
section() {
  awk -v name="$2" '/^[A-Z][A-Z ]*$/ { inside = ($0 == name); next } inside' <<<"$1"
}

# Each word of the list $3 must appear in $1 (a page's text) as a whole option or word.
expect_words() {
  local text=$1 page=$2 word
  shift 2
  for word; do
    grep -Eq -- "(^|[^[:alnum:]-])${word//\//\\/}([^[:alnum:]-]|$)" <<<"$text" ||
      fail "$page does not name '$word'"
  done
}

check_page() { # page program-help
  local page=$1 help=$2 text heading
  [ -s "$man_dir/$page.1" ] || { fail "$man_dir/$page.1 is missing"; return; }
  text=$(render "$man_dir/$page.1")
  for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
    grep -qx "$heading" <<<"$text" || fail "$page(1) has no section $heading"
  done
  grep -q VEXLO_HIDRAW_ROOT <<<"$(section "$text" ENVIRONMENT)" ||
    fail "$page(1) does not explain VEXLO_HIDRAW_ROOT"
  mapfile -t options < <(grep -Eo -- '(^|[ ,[])(--[a-z][a-z-]*|-[a-z]|/[A-Z][a-z]+)' <<<"$help" |
    sed 's/^[ ,[]//' | sort -u)
  [ ${#options[@]} -gt 0 ] || fail "no options found in the help of $page"
  expect_words "$text" "$page(1)" "${options[@]}"
  PAGE_TEXT=$text
}

# vexlo: every switch of --help.
check_page vexlo "$("$vexlo" --help)"
grep -Eq '^ +0$' <<<"$(section "$PAGE_TEXT" "EXIT STATUS")" || fail "vexlo(1) does not list exit status 0"

# vexloctl: every command, and every option of the general and the commands' help; each exit
# code of --help in EXIT STATUS.
general=$("$vexloctl" --help)
mapfile -t commands < <(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$general")
[ ${#commands[@]} -gt 0 ] || fail "no commands found in vexloctl --help"
all_help=$general
for command in "${commands[@]}"; do
  all_help+=$'\n'$("$vexloctl" "$command" --help)
done
check_page vexloctl "$all_help"
listed=$(section "$PAGE_TEXT" COMMANDS)
for command in "${commands[@]}"; do
  grep -Eq "^ +$command( |$)" <<<"$listed" || fail "vexloctl(1) has no entry for the command $command"
done
codes=$(sed -n '/^Exit codes:/,/^$/p' <<<"$general" | grep -Eo '(^|; |: )[0-9]+ ' | grep -Eo '[0-9]+')
[ -n "$codes" ] || fail "no exit codes found in vexloctl --help"
for code in $codes; do
  grep -Eq "^ +$code$" <<<"$(section "$PAGE_TEXT" "EXIT STATUS")" || fail "vexloctl(1) does not list exit status $code"
done

# vexlo-sim: its commands, options and control actions.
sim_help=$("$vexlo_sim" --help 2>&1)
check_page vexlo-sim "$sim_help"
mapfile -t words < <(
  sed -n 's/^  vexlo-sim \([a-z]*\) .*/\1/p' <<<"$sim_help"
  sed -n '/^actions:/,/^[A-Z]/p' <<<"$sim_help" | sed 's/^actions://' | tr ',' '\n' | awk 'NF { print $1 }'
)
[ ${#words[@]} -ge 4 ] || fail "no commands or actions found in vexlo-sim --help"
expect_words "$PAGE_TEXT" "vexlo-sim(1)" "${words[@]}"

[ $failures -eq 0 ] || exit 1
echo "manual pages: every command and option of --help is described"
