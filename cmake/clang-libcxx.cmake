# This machine's CPU, built by clang with LLVM's C++ library (libc++), the
# toolchain family of Android's NDK, Apple's Xcode and FreeBSD. A C++
# library must be built with it: GoogleTest comes from Debian's source.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-stdlib=libc++ -fuse-ld=lld")
endforeach()
set(MOTHERSHIP_GTEST_FROM_SOURCE ON)
