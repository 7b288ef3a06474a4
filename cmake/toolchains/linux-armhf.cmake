# The linux-armhf target (32-bit ARM with the hardware floating point) built on a Debian
# machine of another architecture: Debian's cross compiler, the :armhf libraries of multiarch,
# and the tests run under the user-mode emulator, called directly.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)
set(ZELO_TARGET linux-armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
