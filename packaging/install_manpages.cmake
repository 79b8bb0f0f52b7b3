# Run by cmake --install: writes each manual page of VELMORA_MANPAGES with the directories
# the program and its documents are installed in (@VELMORA_PROGRAM_DIR@ and
# @VELMORA_DOC_DIR@) and installs it compressed into its section under VELMORA_MANDIR. The pages are written in a temporary directory, so
# an install run as root leaves no root-owned files in the build tree.
set(VELMORA_PROGRAM_DIR "${CMAKE_INSTALL_PREFIX}/${VELMORA_LIBEXEC}")
set(VELMORA_DOC_DIR "${VELMORA_DOCDIR}")
if(NOT IS_ABSOLUTE "${VELMORA_DOC_DIR}")
  set(VELMORA_DOC_DIR "${CMAKE_INSTALL_PREFIX}/${VELMORA_DOC_DIR}")
endif()
set(mandir "${VELMORA_MANDIR}")
if(NOT IS_ABSOLUTE "${mandir}")
  set(mandir "${CMAKE_INSTALL_PREFIX}/${mandir}")
endif()
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot create a temporary directory for the manual pages")
endif()
foreach(page ${VELMORA_MANPAGES})
  get_filename_component(name "${page}" NAME)
  string(REGEX MATCH "[0-9]$" section "${name}")
  configure_file("${page}" "${scratch}/${name}" @ONLY)
  # -n keeps the build time out of the compressed bytes.
  execute_process(COMMAND gzip -9n "${scratch}/${name}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${scratch}")
    message(FATAL_ERROR "gzip failed on ${name}")
  endif()
  file(INSTALL "${scratch}/${name}.gz" DESTINATION "${mandir}/man${section}")
endforeach()
file(REMOVE_RECURSE "${scratch}")
