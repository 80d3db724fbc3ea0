# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for vexlo(1).
complete -c vexlo -f
complete -c vexlo -a /Start -d 'stay in the notification area when the keyboard is attached'
complete -c vexlo -a /Kill -d 'end the running instance'
complete -c vexlo -l simulate -d 'run on a simulated keyboard'
complete -c vexlo -s h -l help -d 'the usage text'
