# Cross-building for 64-bit big-endian Linux (IBM Z) with Debian's
# cross-compiler: any byte order the code assumes shows up here. The tests
# run under qemu-user, with the libraries the cross-compiler brings.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
debian_cross(s390x-linux-gnu s390x qemu-s390x /usr/s390x-linux-gnu)
