# velmorashine-64k: the same show in one file of at most 65,536 bytes. Included by
# 64k/CMakeLists.txt once the show, the player, the composer and the platform are defined.
#
# The program's own sources (the platform, the show), the player and the composer built
# once more for size, with its own main and two sources swapped: edition_64k.cpp composes
# the module in memory instead of reading music.xm (app/edition_file.cpp), and
# font_from_alpha.cpp rebuilds the font atlas from its alpha channel instead of carrying
# it whole (font_atlas.cpp, font_rgba.cpp). The float flags are the project's (no
# fast-math, no contraction); only the optimisation goal, the section layout and what the
# C++ runtime carries differ. The stripped executable is then xz-compressed and carried
# after a small stub (stub64k.c) that checks the file and runs the show from memory.
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
find_program(VELMORA_XZ xz REQUIRED)
set(VELMORA_64K_DIR ${CMAKE_BINARY_DIR}/app/64k)
set(VELMORA_64K_COMPILE -Os -g0 -fno-pie -ffunction-sections -fdata-sections
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fno-ident
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>)
set(VELMORA_64K_LINK -no-pie -s -Wl,--gc-sections -Wl,--as-needed -Wl,-O1
  -Wl,--build-id=none -Wl,-z,norelro -Wl,-z,noseparate-code -Wl,--hash-style=gnu)

set(VELMORA_FONT_ALPHA ${VELMORA_64K_DIR}/font_alpha.cpp)
add_custom_command(OUTPUT ${VELMORA_FONT_ALPHA}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_64K_DIR}
  COMMAND make_font_alpha ${VELMORA_FONT_ALPHA}
  DEPENDS make_font_alpha
  COMMENT "Writing the font's alpha channel")

# The sources of a target, relative ones made absolute from its directory.
function(velmora_sources_of target dir out)
  get_target_property(sources ${target} SOURCES)
  set(absolute "")
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    list(APPEND absolute ${source})
  endforeach()
  set(${out} ${absolute} PARENT_SCOPE)
endfunction()
velmora_sources_of(velmora_platform ${CMAKE_SOURCE_DIR}/platform platform)
set(show "")
foreach(floor core draw scenes show)
  velmora_sources_of(velmora_${floor} ${CMAKE_SOURCE_DIR}/${floor} sources)
  list(APPEND show ${sources})
endforeach()
velmora_sources_of(velmora_player ${CMAKE_SOURCE_DIR}/player player)
velmora_sources_of(velmora_music ${CMAKE_SOURCE_DIR}/music music)
velmora_sources_of(velmora_compose ${CMAKE_SOURCE_DIR}/compose compose)
list(FILTER show EXCLUDE REGEX "/font_(atlas|rgba)\\.cpp$")
velmora_sources_of(velmora_widths ${CMAKE_SOURCE_DIR}/show widths)
add_executable(velmorashine-64k-unpacked ${CMAKE_CURRENT_SOURCE_DIR}/velmorashine-64k.cpp
  ${platform} ${CMAKE_CURRENT_SOURCE_DIR}/edition_64k.cpp
  ${show} ${widths} ${CMAKE_SOURCE_DIR}/draw/font_from_alpha.cpp ${VELMORA_FONT_ALPHA}
  ${player} ${music} ${compose})
target_compile_options(velmorashine-64k-unpacked PRIVATE ${VELMORA_64K_COMPILE})
target_link_options(velmorashine-64k-unpacked PRIVATE ${VELMORA_64K_LINK}
  $<TARGET_PROPERTY:velmora_widths,INTERFACE_LINK_OPTIONS>)
target_link_libraries(velmorashine-64k-unpacked PRIVATE PkgConfig::SDL_MIXER PkgConfig::SDL
  PkgConfig::GLU OpenGL::GL X11::X11 m)
set_target_properties(velmorashine-64k-unpacked PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_64K_DIR})

# xz's strongest settings with its x86 branch filter, which makes call targets compress;
# its CRC32 of the show checks the decompression. Written whole or not at all.
set(VELMORA_64K_PAYLOAD ${VELMORA_64K_DIR}/velmorashine.xz)
add_custom_command(OUTPUT ${VELMORA_64K_PAYLOAD}
  COMMAND sh -c "\"$0\" --format=xz --check=crc32 --x86 --lzma2=preset=9e,dict=1MiB -c \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\""
    ${VELMORA_XZ} $<TARGET_FILE:velmorashine-64k-unpacked> ${VELMORA_64K_PAYLOAD}
  DEPENDS velmorashine-64k-unpacked VERBATIM
  COMMENT "Compressing the 64k show")

# The stub, then the file: the stub's executable followed by the compressed show, its
# seal (length and CRC32 of the whole file) written in by seal64k, a build-time tool.
add_executable(velmorashine-64k-stub ${CMAKE_CURRENT_SOURCE_DIR}/stub64k.c)
target_compile_options(velmorashine-64k-stub PRIVATE ${VELMORA_64K_COMPILE})
target_link_options(velmorashine-64k-stub PRIVATE ${VELMORA_64K_LINK})
target_link_libraries(velmorashine-64k-stub PRIVATE PkgConfig::LZMA)
set_target_properties(velmorashine-64k-stub PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_64K_DIR})
add_executable(seal64k ${CMAKE_CURRENT_SOURCE_DIR}/seal64k.c)
target_link_libraries(seal64k PRIVATE PkgConfig::LZMA)
set_target_properties(seal64k PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_64K_DIR})
set(VELMORA_64K ${CMAKE_BINARY_DIR}/app/velmorashine-64k)
add_custom_command(OUTPUT ${VELMORA_64K}
  COMMAND seal64k $<TARGET_FILE:velmorashine-64k-stub> ${VELMORA_64K_PAYLOAD} ${VELMORA_64K}
  DEPENDS seal64k velmorashine-64k-stub ${VELMORA_64K_PAYLOAD} VERBATIM
  COMMENT "Sealing velmorashine-64k")
add_custom_target(velmorashine-64k ALL DEPENDS ${VELMORA_64K})
