# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DKEYNAMES=... -DPROGRAM_FOLDER=... -DSHELL_KIND=bash|fish -DTEMPLATE=... -DOUTPUT=... -P
# Makes a completion script from its template: @VEXLO_KEY_NAMES@ and @VEXLO_TARGET_NAMES@
# become the two lists of the key-name lister, each name quoted for the shell.
foreach(list keys targets)
  execute_process(COMMAND "${KEYNAMES}" "${PROGRAM_FOLDER}" ${list}
    OUTPUT_VARIABLE names RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR names STREQUAL "")
    message(FATAL_ERROR "${KEYNAMES} ${PROGRAM_FOLDER} ${list} failed (${result})")
  endif()
  if(SHELL_KIND STREQUAL "fish")
    string(REPLACE "\\" "\\\\" names "${names}")
    string(REPLACE "'" "\\'" names "${names}")
    set(separator " \\\n    ")
  else()
    string(REPLACE "'" "'\\''" names "${names}")
    set(separator "\n    ")
  endif()
  string(REGEX REPLACE "([^\n]+)\n" "'\\1'\n" names "${names}")
  string(STRIP "${names}" names)
  string(REPLACE "\n" "${separator}" names "${names}")
  if(list STREQUAL "keys")
    set(VEXLO_KEY_NAMES "${names}")
  else()
    set(VEXLO_TARGET_NAMES "${names}")
  endif()
endforeach()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
