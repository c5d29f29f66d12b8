# Cross-building for 32-bit ARM Linux (hard float) with Debian's
# cross-compiler. tools/build-cross uses it for the simulator alone, which
# needs no armhf library but the C and C++ ones the cross-compiler brings;
# the tests run under qemu-user, which finds those in /usr/arm-linux-gnueabihf.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
debian_cross(arm-linux-gnueabihf armhf qemu-arm /usr/arm-linux-gnueabihf)
