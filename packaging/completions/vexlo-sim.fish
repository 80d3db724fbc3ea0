# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for vexlo-sim(1).

function __vexlo_sim_action_given
    set -l tokens (commandline -opc)
    set -l value 0
    for token in $tokens[3..-1]
        if test $value = 1
            set value 0
        else if test "$token" = --root
            set value 1
        else
            return 0
        end
    end
    return 1
end

complete -c vexlo-sim -f
complete -c vexlo-sim -n __fish_use_subcommand -a serve -d 'serve a simulated keyboard as a hidraw tree'
complete -c vexlo-sim -n __fish_use_subcommand -a ctl -d 'drive a served keyboard'
complete -c vexlo-sim -n __fish_use_subcommand -s h -l help -d 'the usage text'
complete -c vexlo-sim -n '__fish_seen_subcommand_from serve ctl' -l root -x -a '(__fish_complete_directories)' -d 'folder of the hidraw tree'
complete -c vexlo-sim -n '__fish_seen_subcommand_from serve' -l model -x -a '5004 5000'
complete -c vexlo-sim -n '__fish_seen_subcommand_from serve' -l firmware -x -d 'firmware version, e.g. 0x0108'
complete -c vexlo-sim -n '__fish_seen_subcommand_from serve' -l macro-units -x -d 'macro capacity in 128-byte units'
complete -c vexlo-sim -n '__fish_seen_subcommand_from serve' -l state -r -F -d 'file that keeps the memory'
complete -c vexlo-sim -n '__fish_seen_subcommand_from serve' -l latency-us -x -d 'delay of every reply'
complete -c vexlo-sim -n '__fish_seen_subcommand_from serve' -l unexpected-interface -x -a 'report-id report-length no-vendor' -d 'a command interface the program does not know'
complete -c vexlo-sim -n '__fish_seen_subcommand_from ctl; and not __vexlo_sim_action_given' \
    -a 'unplug plug profile-key lighting-key event drop-replies late-replies fail-status state'
complete -c vexlo-sim -n '__fish_seen_subcommand_from fail-status' -a 'fe ff'
