# The linux-aarch64 target (64-bit ARM) built on a Debian machine of another architecture:
# Debian's cross compiler, the :arm64 libraries of multiarch, and the tests run under the
# user-mode emulator, called directly so that no binfmt set-up is needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
set(ZELO_TARGET linux-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
