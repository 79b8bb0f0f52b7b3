# Run by cpack after staging the package's files, before dpkg-shlibdeps reads them: a
# debian/shlibs.local in the staging directory, where cpack runs dpkg-shlibdeps (and
# removes debian/ afterwards), that gives libSDL-1.2 no dependency of its own, the
# package's Depends naming SDL itself (CMakeLists.txt).
file(MAKE_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/debian")
file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/debian/shlibs.local" "libSDL-1.2 0\n")
