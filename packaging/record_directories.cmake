# Run by cmake --install before any file is installed: adds every directory that the
# install is about to create to VELMORA_DIRECTORY_RECORD, one a line. Directories an
# earlier install recorded stay in it while they exist. Removing the recorded
# directories deepest first, each only if empty, undoes what installs made and leaves
# the directories that were there before (an empty share/man, say).
# Installs into a DESTDIR (staging, as cpack does) are not recorded.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(recorded "")
if(EXISTS "${VELMORA_DIRECTORY_RECORD}")
  file(STRINGS "${VELMORA_DIRECTORY_RECORD}" earlier)
  foreach(dir ${earlier})
    if(IS_DIRECTORY "${dir}")
      list(APPEND recorded "${dir}")
    endif()
  endforeach()
endif()
foreach(dir ${VELMORA_INSTALL_DIRS} .)
  set(path "${dir}")
  if(NOT IS_ABSOLUTE "${path}")
    get_filename_component(path "${CMAKE_INSTALL_PREFIX}/${path}" ABSOLUTE)
  endif()
  # The directory and each missing parent.
  while(NOT IS_DIRECTORY "${path}" AND NOT path STREQUAL "/")
    list(APPEND recorded "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES recorded)
list(SORT recorded)
list(JOIN recorded "\n" text)
if(NOT text STREQUAL "")
  string(APPEND text "\n")
endif()
file(WRITE "${VELMORA_DIRECTORY_RECORD}" "${text}")
