#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-completion.sh BUILT_DIR SOURCE_DIR PROGRAM_DIR...
# The bash completion (BUILT_DIR/vexloctl, loaded as bash-completion loads it) and the fish
# completions complete what a user types: commands, options, option values, key names and
# profile numbers. The programs are taken from the PROGRAM_DIRs.
set -euo pipefail
built=$1 sources=$2
shift 2
for dir; do PATH=$dir:$PATH; done
export PATH
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

bash -c "source /usr/share/bash-completion/bash_completion && source '$built/vexloctl' && complete -p vexloctl vexlo-sim vexlo" >/dev/null ||
  fail "sourcing the bash completion does not register vexloctl, vexlo-sim and vexlo"

# The bash completions of a command line that ends where the cursor is, one a line, sorted.
# The line is split into words as readline does: at blanks (not escaped ones) and around
# the characters of COMP_WORDBREAKS ':' and '='.
bash_complete() {
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    line=$2
    COMP_LINE=$line COMP_POINT=${#line} COMP_WORDS=() word=""
    for ((i = 0; i < ${#line}; i++)); do
      c=${line:i:1}
      if [[ $c == "\\" ]]; then word+=${line:i:2}; ((i++)); continue; fi
      if [[ $c == " " ]]; then [[ $word ]] && COMP_WORDS+=("$word"); word=""; continue; fi
      if [[ $c == [:=] ]]; then [[ $word ]] && COMP_WORDS+=("$word"); COMP_WORDS+=("$c"); word=""; continue; fi
      word+=$c
    done
    COMP_WORDS+=("$word")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$built/vexloctl" "$1"
}

fish_complete() {
  fish -c "for f in '$built/vexloctl.fish' '$sources/vexlo-sim.fish' '$sources/vexlo.fish'; source \$f; end
           complete -C '$1'" | cut -f1 | sort
}

# expect SHELL 'LINE' exactly|contains WORD...
expect() {
  local shell=$1 line=$2 mode=$3 got word
  shift 3
  got=$("${shell}_complete" "$line")
  if [ "$mode" = exactly ]; then
    [ "$got" = "$(printf '%s\n' "$@" | sort)" ] || fail "$shell: '$line' completes to [${got//$'\n'/ }], not [$*]"
    return
  fi
  for word; do
    grep -qxF -- "$word" <<<"$got" || fail "$shell: '$line' does not offer '$word' (got [${got//$'\n'/ }])"
  done
}

expect bash 'vexloctl li' exactly list lighting
expect bash 'vexloctl --model ' exactly 5004 5000
expect bash 'vexloctl profile ' exactly 1 2 3
expect bash 'vexloctl keys --profile ' exactly 1 2 3
expect bash 'vexloctl lighting --choice g' exactly green
expect bash 'vexloctl assign caps' exactly 'Caps\ Lock'
expect bash 'vexloctl assign G' contains G1 G9
expect bash 'vexloctl assign Tab key:Left\ C' exactly 'Left\ Ctrl'
expect bash 'vexloctl assign Tab mo' exactly mouse:
expect bash 'vexloctl assign Tab mouse:wh' exactly wheel-down wheel-up
expect bash 'vexloctl --simulate=kbd.mem --json dump keymap ' exactly 1 2 3
expect bash 'vexloctl help re' exactly report reset restore
expect bash 'vexloctl wa' exactly watch
expect bash 'vexlo-sim ' exactly serve ctl --help
expect bash 'vexlo-sim serve --root /tmp --m' exactly --model --macro-units
expect bash 'vexlo-sim ctl --root /tmp fail-status ' exactly fe ff
expect bash 'vexlo-sim ctl --root /tmp l' exactly lighting-key late-replies
expect bash 'vexlo /S' exactly /Start

expect fish 'vexloctl li' exactly list lighting
expect fish 'vexloctl wa' exactly watch
expect fish 'vexloctl profile ' exactly 1 2 3
expect fish 'vexloctl assign caps' contains 'Caps Lock'
expect fish 'vexloctl assign Tab key:Left\ C' contains 'key:Left Ctrl'
expect fish 'vexloctl lighting --report-rate ' exactly 1000 500 250 125
expect bash 'vexloctl lighting --direction ' exactly left right up down spread converge
expect fish 'vexlo-sim ctl --root /tmp pl' exactly plug
expect fish 'vexlo /K' exactly /Kill

# Every command and option of vexloctl's --help is offered.
general=$(vexloctl --help)
mapfile -t commands < <(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$general")
[ ${#commands[@]} -gt 0 ] || fail "no commands found in vexloctl --help"
for shell in bash fish; do
  expect $shell 'vexloctl ' contains "${commands[@]}"
  for command in "${commands[@]}"; do
    mapfile -t options < <(vexloctl "$command" --help | sed -n '1,/^$/p' | grep -Eo -- '--[a-z][a-z-]*' | sort -u)
    [ ${#options[@]} -eq 0 ] || expect $shell "vexloctl $command --" contains "${options[@]}" --json --trace
  done
done

[ $failures -eq 0 ] || exit 1
echo "completion: bash and fish complete commands, options, values and key names"
