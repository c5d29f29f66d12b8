# The game as a libretro core, for RetroArch and the other libretro
# frontends: a library named as libretro names it on each platform, and its
# .info. The API is libretro.h, in third_party/libretro.

# libretro's names: _libretro.so, .dll and .dylib on the desktops, with the
# platform after it on phones and televisions. Apple's want a dynamic
# library, not a bundle.
set(core_kind MODULE)
set(core_suffix ${CMAKE_SHARED_MODULE_SUFFIX})
set(core_platform "")
if(ANDROID)
  set(core_platform _android)
elseif(CMAKE_SYSTEM_NAME STREQUAL "iOS")
  set(core_platform _ios)
elseif(CMAKE_SYSTEM_NAME STREQUAL "tvOS")
  set(core_platform _tvos)
endif()
if(APPLE)
  set(core_kind SHARED)
  set(core_suffix .dylib)
endif()

add_library(mothership_libretro ${core_kind} platform/libretro/core.cpp platform/libretro/keys.cpp)
target_include_directories(mothership_libretro PRIVATE ${CMAKE_SOURCE_DIR}/third_party/libretro)
target_link_libraries(mothership_libretro PRIVATE mothership_launch)
target_compile_definitions(mothership_libretro PRIVATE MOTHERSHIP_VERSION="${PROJECT_VERSION}"
  MOTHERSHIP_PRODUCT_NAME="${MOTHERSHIP_PRODUCT_NAME}")
set_target_properties(mothership_libretro PROPERTIES PREFIX "" OUTPUT_NAME mothership_libretro${core_platform}
  SUFFIX ${core_suffix} LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# Only the retro_ functions are the library's, said to each linker its own way.
if(MINGW)
  # No libgcc, libstdc++ or winpthread DLL beside it: one file in the cores
  # folder; and no link time in its header, so every build gives the same bytes.
  target_link_options(mothership_libretro PRIVATE -static -Wl,--no-insert-timestamp)
elseif(APPLE)
  target_link_options(mothership_libretro PRIVATE
    -Wl,-exported_symbols_list,${CMAKE_SOURCE_DIR}/platform/libretro/exports.txt)
elseif(NOT WIN32)
  # GNU ld and LLVM's lld: the version script, and the static layers inside stay its own.
  target_link_options(mothership_libretro PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/platform/libretro/link.T
    -Wl,--exclude-libs,ALL)
  if(NOT MOTHERSHIP_SANITIZE AND NOT MOTHERSHIP_FUZZ)
    # Under the sanitizers, their run time comes from the program that loads it.
    target_link_options(mothership_libretro PRIVATE -Wl,--no-undefined)
  endif()
endif()

# The .info, as libretro's info collection takes it: a literal file, which
# must name this version.
file(STRINGS ${CMAKE_SOURCE_DIR}/platform/libretro/mothership_libretro.info info_version REGEX "^display_version = ")
if(NOT info_version STREQUAL "display_version = \"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "platform/libretro/mothership_libretro.info says ${info_version}, not ${PROJECT_VERSION}; set its display_version to the project's version.")
endif()
configure_file(platform/libretro/mothership_libretro.info ${CMAKE_BINARY_DIR}/mothership_libretro.info COPYONLY)
