# SPDX-License-Identifier: GPL-3.0-or-later
# Copies the files listed in FILES (may be empty) into DEST.
separate_arguments(files UNIX_COMMAND "${FILES}")
foreach(f IN LISTS files)
  if(EXISTS "${f}")
    file(COPY "${f}" DESTINATION "${DEST}")
  endif()
endforeach()
