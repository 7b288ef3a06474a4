# What `make install` puts where, and the Debian package built from the same rules.
# Paths follow GNUInstallDirs, so CMAKE_INSTALL_PREFIX (PREFIX in the Makefile) and DESTDIR
# work as usual: bin/zelo, bin/tunezelo, share/man/man1, share/doc/zelo and tunezelo's
# bash completion.

include(GNUInstallDirs)

install(TARGETS zelo tunezelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/zelo.1 docs/tunezelo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/ZELO.DOC DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES tools/completion/tunezelo.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME tunezelo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZELO maintainers <zelo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen reader for a document bound into its own copy")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZELO shows one plain-text document that travels inside a copy of the ZELO program:
whoever has the copy has the document, and running the copy shows it. tunezelo binds
a document to a copy, sets its title, date and default options, and draws its logo.")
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
