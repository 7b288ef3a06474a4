# What every Debian multiarch cross build shares, once the target's toolchain file has named
# CMAKE_LIBRARY_ARCHITECTURE: the target's libraries live beside the host's under
# /usr/lib/<triplet>, found through the library architecture (not through find-root-path
# modes, which would hide them), and pkg-config reads the target's .pc files alone.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig)
# The tests are the target's dynamic programs: the emulator finds the target's loader and the
# C++ runtime under the cross toolchain's root (-L), the rest in the multiarch directories.
list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L /usr/${CMAKE_LIBRARY_ARCHITECTURE})
