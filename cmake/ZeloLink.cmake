# How the programs are linked. tunezelo binds the program's image byte for byte into every
# copy, and a copy travels to machines that may have no C library of the same version, or
# none at all (a minimal container, an empty root), so:
#   - zelo is fully static (-static): libc, libstdc++, libgcc and libtinfo are all inside.
#     Without a terminfo database where it lands, it keeps its ANSI defaults. -static-pie
#     would do too; mixed with -static-libstdc++ it still asks for libc.so.6, so it is not used;
#   - the image of zelo carries no debug information and no symbol table, whatever the build
#     type: they move into zelo.debug beside it, which the debugger finds through the image's
#     debug link;
#   - the C++ runtime's name demangler stays out of zelo (--wrap=__cxa_demangle, answered in
#     src/startup/main.cpp): it serves only the report of an uncaught exception.
# tunezelo runs where ZELO is installed, so it gets only the static C++ runtime and needs the
# C library alone.
# Sanitizer builds keep the plain dynamic link with debug information: their runtimes are
# shared libraries, and their reports need the line tables.

# The C++ runtime linked in; --as-needed keeps a shared library that nothing uses off the
# program's list of needs.
function(zelo_link_runtime target)
  if(ZELO_SANITIZE)
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc
                      LINKER:--as-needed LINKER:--gc-sections)
endfunction()

# The terminal layer links PkgConfig::TINFO, the shared libtinfo. A program marked
# ZELO_STATIC_TINFO gets the archive in its place, at the same spot of the link line, so that
# it comes after every layer that calls it.
function(zelo_static_tinfo target)
  get_property(done GLOBAL PROPERTY ZELO_TINFO_SWITCHED)
  if(NOT done)
    find_library(ZELO_TINFO_ARCHIVE NAMES libtinfo.a HINTS ${TINFO_LIBDIR} ${TINFO_LIBRARY_DIRS} REQUIRED)
    get_target_property(shared PkgConfig::TINFO INTERFACE_LINK_LIBRARIES)
    set(static $<BOOL:$<TARGET_PROPERTY:ZELO_STATIC_TINFO>>)
    set(choice "$<${static}:${ZELO_TINFO_ARCHIVE}>")
    foreach(library IN LISTS shared)
      list(APPEND choice "$<$<NOT:${static}>:${library}>")
    endforeach()
    set_target_properties(PkgConfig::TINFO PROPERTIES INTERFACE_LINK_LIBRARIES "${choice}")
    set_property(GLOBAL PROPERTY ZELO_TINFO_SWITCHED TRUE)
  endif()
  set_target_properties(${target} PROPERTIES ZELO_STATIC_TINFO ON)
endfunction()

function(zelo_link_program target)
  if(ZELO_SANITIZE)
    return()
  endif()
  zelo_link_runtime(${target})
  zelo_static_tinfo(${target})
  target_link_options(${target} PRIVATE -static LINKER:--wrap=__cxa_demangle)
  zelo_split_debug(${target})
endfunction()
