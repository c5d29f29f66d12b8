# Cross-building for 32-bit big-endian PowerPC Linux with Debian's
# cross-compiler: the CPU family of the Wii and Wii U, whose cores libretro
# builds. The tests run under qemu-ppc, with the libraries the
# cross-compiler brings.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
debian_cross(powerpc-linux-gnu powerpc qemu-ppc /usr/powerpc-linux-gnu)
