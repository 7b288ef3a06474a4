# The conversion's Unicode tables (look-alikes, compositions) and tunezelo's character names are
# generated at build time from the build machine's Unicode data (libunistring, linked into the
# generator only): no program links a Unicode library. The generator is built with the build
# machine's own compiler, so cross builds (ARM, Windows) generate the same sources.
find_program(ZELO_HOST_CXX NAMES g++ c++ REQUIRED)
set(ZELO_UNICODE_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${ZELO_UNICODE_DIR})
set(ZELO_UNITABLES ${ZELO_UNICODE_DIR}/unitables)
add_custom_command(
  OUTPUT ${ZELO_UNITABLES}
  COMMAND ${ZELO_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR}/src
          ${CMAKE_SOURCE_DIR}/tools/unitables/unitables.cpp ${CMAKE_SOURCE_DIR}/src/bytes/cp437.cpp
          ${CMAKE_SOURCE_DIR}/src/bytes/bytes.cpp
          -l:libunistring.a -o ${ZELO_UNITABLES}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/unitables/unitables.cpp ${CMAKE_SOURCE_DIR}/src/bytes/cp437.cpp
          ${CMAKE_SOURCE_DIR}/src/bytes/bytes.cpp
          ${CMAKE_SOURCE_DIR}/src/bytes/cp437.h ${CMAKE_SOURCE_DIR}/src/bytes/bytes.h
  VERBATIM)
set(ZELO_UNICODE_TABLES ${ZELO_UNICODE_DIR}/unicode_tables.cpp)
set(ZELO_UNICODE_NAMES ${ZELO_UNICODE_DIR}/unicode_names.cpp)
add_custom_command(OUTPUT ${ZELO_UNICODE_TABLES} COMMAND ${ZELO_UNITABLES} > ${ZELO_UNICODE_TABLES}
                   DEPENDS ${ZELO_UNITABLES} VERBATIM)
add_custom_command(OUTPUT ${ZELO_UNICODE_NAMES}
                   COMMAND ${ZELO_UNITABLES} names > ${ZELO_UNICODE_NAMES}
                   DEPENDS ${ZELO_UNITABLES} VERBATIM)
