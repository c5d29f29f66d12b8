# What the Debian cross toolchains share: the compilers named by their GNU
# triple, the target's libraries from /usr/lib/TRIPLE (dpkg's multiarch),
# pkg-config reading only the target's .pc files, the Debian architecture
# the package is for, and the target's programs run under qemu-user.
# QEMU_PREFIX, when given, is where qemu-user finds the target's loader and
# C library; without it, they are the multiarch ones dpkg installed.
macro(debian_cross triple deb_arch qemu)
  set(CMAKE_C_COMPILER ${triple}-gcc)
  set(CMAKE_CXX_COMPILER ${triple}-g++)
  set(CMAKE_LIBRARY_ARCHITECTURE ${triple})
  # The host's own programs (python3, gzip) run the build; libraries and
  # headers are the target's alone.
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${triple}/pkgconfig:/usr/share/pkgconfig)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
  find_program(QEMU_PROGRAM ${qemu})
  if(QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM})
    if(NOT "${ARGN}" STREQUAL "")
      list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L ${ARGN})
    endif()
  endif()
endmacro()
