# The Windows build (cmake/mingw-w64-x86_64.cmake, build-windows): the layers compiled
# unchanged, but for the platform's I/O half, whose Windows twin lives in a folder windows/
# beside the Linux files. A file there takes the place of the file of the same name above it;
# the terminal-only files have no place on the console. zelo.exe is linked fully static and
# stripped, so that it needs only the DLLs every Windows has.

# The Linux files that have no twin: the terminal's capabilities and its presenter (the console
# is written cell by cell instead).
set(ZELO_LINUX_ONLY platform/termpen.cpp platform/presenter.cpp)

# The source list of a layer for Windows: the Linux I/O files out, their twins in.
function(zelo_windows_sources layer var)
  set(sources ${${var}})
  file(GLOB twins CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${layer}/windows/*.cpp)
  foreach(twin IN LISTS twins)
    get_filename_component(name ${twin} NAME)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${layer}/${name})
  endforeach()
  foreach(only IN LISTS ZELO_LINUX_ONLY)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${only})
  endforeach()
  set(${var} ${sources} ${twins} PARENT_SCOPE)
endfunction()

# A layer's windows/ folder also holds what the Windows C library lacks (compat.h, included
# before every file of the layer) and stand-ins of the Linux libraries' headers.
function(zelo_windows_layer target layer)
  set(folder ${CMAKE_SOURCE_DIR}/src/${layer}/windows)
  if(EXISTS ${folder})
    target_include_directories(${target} PRIVATE ${folder})
  endif()
  if(EXISTS ${folder}/compat.h)
    target_compile_options(${target} PRIVATE -include ${folder}/compat.h)
  endif()
endfunction()

# UTF-16 names and the wide entry points of the Windows API throughout.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

function(zelo_link_runtime target)
  target_link_options(${target} PRIVATE -static LINKER:--gc-sections)
endfunction()

# The image that tunezelo binds into every Windows copy: no debug information and no COFF
# symbol table (they go to zelo.exe.debug beside it).
function(zelo_link_program target)
  zelo_link_runtime(${target})
  zelo_split_debug(${target})
endfunction()
