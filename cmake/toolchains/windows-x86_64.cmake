# The Windows build: a console program for x86-64 Windows, made with Debian's mingw-w64
# cross compiler in its POSIX-threads flavour (the one whose C++ runtime has std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZELO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELO_MINGW}-windres)
set(CMAKE_OBJCOPY ${ZELO_MINGW}-objcopy CACHE FILEPATH "objcopy for PE images")
set(CMAKE_FIND_ROOT_PATH /usr/${ZELO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Tests built for Windows run under wine (tests/windows/).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
set(ZELO_TARGET windows-x86_64)
