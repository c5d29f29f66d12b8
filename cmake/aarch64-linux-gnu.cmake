# Cross-building for 64-bit ARM Linux with Debian's cross-compiler, against
# the arm64 libraries installed beside the machine's own (dpkg's multiarch).
# tools/build-cross uses it; the tests run under qemu-user, with the arm64
# C library from multiarch too (the cross-compiler's own, older one in
# /usr/aarch64-linux-gnu hangs in a forked child under Debian 12's qemu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
debian_cross(aarch64-linux-gnu arm64 qemu-aarch64)
