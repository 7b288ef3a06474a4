# What `make install` puts where, and the Debian package built from the same rules.
# Paths follow GNUInstallDirs, so CMAKE_INSTALL_PREFIX (PREFIX in the Makefile) and DESTDIR
# work as usual: bin/zelo, bin/tunezelo, lib/zelo/TARGET/zelo (the program image of every
# target built), share/man/man1 (compressed), share/doc/zelo and tunezelo's bash completion.

include(GNUInstallDirs)

install(TARGETS zelo tunezelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The images tunezelo binds, one folder per target: this build's own, and those of the other
# targets' builds beside it (CMakePresets.json), where they have been built. They are already
# stripped of everything a copy does not need, by their own build's tools.
set(ZELO_IMAGE_BUILDS linux-x86_64=build linux-aarch64=build-aarch64 linux-armhf=build-armhf)
install(PROGRAMS $<TARGET_FILE:zelo> DESTINATION lib/zelo/${ZELO_TARGET})
foreach(row IN LISTS ZELO_IMAGE_BUILDS)
  string(REPLACE "=" ";" row ${row})
  list(GET row 0 target)
  list(GET row 1 folder)
  if(NOT target STREQUAL ZELO_TARGET)
    install(PROGRAMS ${CMAKE_SOURCE_DIR}/${folder}/zelo DESTINATION lib/zelo/${target} OPTIONAL)
  endif()
endforeach()
# The Windows image is data on Linux, which cannot run it: no run bit.
install(FILES ${CMAKE_SOURCE_DIR}/build-windows/zelo.exe DESTINATION lib/zelo/windows-x86_64
        OPTIONAL)

# Man pages and the changelog go compressed, as man and Debian expect them; gzip -n keeps
# the archives free of a name and a time, so that a build repeats byte for byte.
find_program(GZIP gzip REQUIRED)
function(zelo_gzip source output)
  add_custom_command(OUTPUT ${output} COMMAND ${GZIP} -9nc ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()
set(ZELO_COMPRESSED ${CMAKE_BINARY_DIR}/compressed)
file(MAKE_DIRECTORY ${ZELO_COMPRESSED})
zelo_gzip(${CMAKE_SOURCE_DIR}/docs/zelo.1 ${ZELO_COMPRESSED}/zelo.1.gz)
zelo_gzip(${CMAKE_SOURCE_DIR}/docs/tunezelo.1 ${ZELO_COMPRESSED}/tunezelo.1.gz)
zelo_gzip(${CMAKE_SOURCE_DIR}/packaging/debian/changelog ${ZELO_COMPRESSED}/changelog.gz)
add_custom_target(zelo_compressed ALL DEPENDS ${ZELO_COMPRESSED}/zelo.1.gz
                  ${ZELO_COMPRESSED}/tunezelo.1.gz ${ZELO_COMPRESSED}/changelog.gz)
install(FILES ${ZELO_COMPRESSED}/zelo.1.gz ${ZELO_COMPRESSED}/tunezelo.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/ZELO.DOC packaging/debian/copyright ${ZELO_COMPRESSED}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian is told of the package, each with its reason: only what a bound image must be.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  install(FILES packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zelo)
endif()
install(FILES tools/completion/tunezelo.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME tunezelo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZELO maintainers <zelo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen reader for a document bound into its own copy")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZELO shows one plain-text document that travels inside a copy of the ZELO
program: whoever has the copy has the document, and running the copy shows it.
tunezelo binds a document to a copy for 64-bit PCs or for 64-bit or 32-bit ARM,
sets its title, date and default options, and draws its logo. A copy is static
and opens on any Linux machine of its target.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are read off the installed programs, so they say what the link really
# needs (zelo: the C library only).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing goes to the spooler command lpr.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-bsd | lpr")
# Stripping the plain program is harmless: only a copy with a document behind its image
# must never be rewritten by a binary tool.
set(CPACK_STRIP_FILES ON)
include(CPack)
