# Cross-building for 32-bit x86 Linux with Debian's cross-compiler (not
# g++-multilib, which would take the ARM cross-compilers away). The tests
# run under qemu-user, which finds the C and C++ libraries the
# cross-compiler brings in /usr/i686-linux-gnu: a 64-bit kernel may run no
# 32-bit x86 programs itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
debian_cross(i686-linux-gnu i386 qemu-i386 /usr/i686-linux-gnu)
