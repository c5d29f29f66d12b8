# The Windows build: the game on Win32, a zip, and (where NSIS is installed)
# an installer, from dist/windows/NSIS.template.in. Needs no SDL, fontconfig or pkg-config, and
# no FreeType: the text comes from the baked glyph table in generated/. Cross
# from Linux with cmake/mingw-w64-x86_64.cmake.

# The icon, the manifest and the version information, at build time.
set(WIN_RC ${CMAKE_BINARY_DIR}/generated/mothership.rc)
set(WIN_MANIFEST ${CMAKE_SOURCE_DIR}/platform/win32/mothership.manifest)
set(MOTHERSHIP_FILE_DESCRIPTION "${MOTHERSHIP_PRODUCT_NAME}, a small keyboard arcade game")
add_custom_command(
  OUTPUT ${WIN_RC}
  COMMAND ${CMAKE_COMMAND} -DICON=${CMAKE_SOURCE_DIR}/art/icon.txt -DMANIFEST=${WIN_MANIFEST}
          -DVERSION=${PROJECT_VERSION} -DPRODUCT=${MOTHERSHIP_PRODUCT_NAME}
          -DDESCRIPTION=${MOTHERSHIP_FILE_DESCRIPTION} -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE -DOUT=${WIN_RC}
          -P ${CMAKE_SOURCE_DIR}/cmake/windows_resources.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/art/icon.txt ${WIN_MANIFEST} ${CMAKE_SOURCE_DIR}/cmake/windows_resources.cmake
          ${CMAKE_SOURCE_DIR}/LICENSE
  VERBATIM
  COMMENT "Making the Windows icon, manifest and version resources")

# The game: one self-contained exe for a double-click, with no DLL beside the system's own.
add_executable(mothership WIN32 platform/win32/main.cpp platform/win32/win32_runtime.cpp ${WIN_RC})
set_source_files_properties(${WIN_RC} PROPERTIES OBJECT_DEPENDS ${WIN_MANIFEST})
target_link_libraries(mothership PRIVATE mothership_desktop mothership_app gdi32 user32 shell32)
set_target_properties(mothership PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(MSVC)
  # The manifest comes from the resource script.
  target_link_options(mothership PRIVATE /MANIFEST:NO)
endif()

if(MINGW)
  # No libgcc, libstdc++ or winpthread DLL to carry around, for the game and
  # for every test program alike.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -static")
  # The same bytes from every build: no link time in the PE header.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,--no-insert-timestamp")
endif()

install(TARGETS mothership RUNTIME DESTINATION .)
install(FILES README.md LICENSE ${FONT_LICENCES} DESTINATION .)

# The installer's licence pages: the same texts, marked as UTF-8 for NSIS.
set(LICENCE_PAGES_DIR ${CMAKE_BINARY_DIR}/installer-licences)
set(LICENCE_PAGE_TEXTS ${CMAKE_SOURCE_DIR}/LICENSE ${FONT_LICENCES})
add_custom_command(
  OUTPUT ${LICENCE_PAGES_DIR}/LICENSE
  COMMAND ${CMAKE_COMMAND} -DOUT_DIR=${LICENCE_PAGES_DIR} "-DFILES=${LICENCE_PAGE_TEXTS}"
          -P ${CMAKE_SOURCE_DIR}/cmake/utf8_bom.cmake
  DEPENDS ${LICENCE_PAGE_TEXTS} ${CMAKE_SOURCE_DIR}/cmake/utf8_bom.cmake
  VERBATIM
  COMMENT "Marking the licence pages' texts as UTF-8")
add_custom_target(installer_licences ALL DEPENDS ${LICENCE_PAGES_DIR}/LICENSE)

set(CPACK_PACKAGE_NAME mothership)
set(CPACK_PACKAGE_VENDOR "The mothership developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small keyboard arcade game: rescue the stranded, dodge the traffic")
set(CPACK_PACKAGE_INSTALL_DIRECTORY mothership)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY mothership)
set(CPACK_PACKAGE_FILE_NAME mothership-${PROJECT_VERSION}-win64)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_GENERATOR ZIP)
include(cmake/reproducible.cmake)
# The installer: 64-bit, for the current user without admin rights or for
# all users, with a Start-menu shortcut, a licence page for each licence of
# what is inside, and an entry in the installed programs. Our own template:
# CPack's asks for admin rights and knows no per-user install.
set(CPACK_MODULE_PATH ${CMAKE_SOURCE_DIR}/dist/windows)
set(CPACK_NSIS_DISPLAY_NAME ${MOTHERSHIP_PRODUCT_NAME})
set(CPACK_NSIS_PACKAGE_NAME ${MOTHERSHIP_PRODUCT_NAME})
set(CPACK_NSIS_URL_INFO_ABOUT ${MOTHERSHIP_HOMEPAGE})
set(CPACK_NSIS_INSTALLED_ICON_NAME mothership.exe)
set(CPACK_MOTHERSHIP_LICENCE_PAGES ${LICENCE_PAGES_DIR})
include(CPack)

# The libretro core for RetroArch on Windows, in a zip of its own: the .dll
# and its .info for RetroArch's cores and info folders, with the licences of
# what is inside it: the same bytes for the same source.
# Debian's Python zips it, before any other on the path.
find_program(MOTHERSHIP_PYTHON NAMES python3 python PATHS /usr/bin NO_DEFAULT_PATH)
find_program(MOTHERSHIP_PYTHON NAMES python3 python)
if(NOT MOTHERSHIP_PYTHON)
  message(FATAL_ERROR "No Python 3 to zip the libretro core with; install python3 (tools/install-deps does).")
endif()
set(LIBRETRO_ZIP ${CMAKE_BINARY_DIR}/mothership_libretro-${PROJECT_VERSION}-win64.zip)
set(LIBRETRO_STAGE ${CMAKE_BINARY_DIR}/libretro-zip)
add_custom_command(
  OUTPUT ${LIBRETRO_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${LIBRETRO_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LIBRETRO_STAGE}
  # strip stamps the .dll's header with SOURCE_DATE_EPOCH, else with the time of day: give it the release's.
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${MOTHERSHIP_RELEASE_EPOCH}
          ${CMAKE_STRIP} -o ${LIBRETRO_STAGE}/mothership_libretro.dll $<TARGET_FILE:mothership_libretro>
  COMMAND ${MOTHERSHIP_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/fixed_zip.py ${LIBRETRO_ZIP} ${LIBRETRO_STAGE}/mothership_libretro.dll
          ${CMAKE_BINARY_DIR}/mothership_libretro.info ${CMAKE_SOURCE_DIR}/LICENSE ${FONT_LICENCES}
  DEPENDS mothership_libretro ${CMAKE_BINARY_DIR}/mothership_libretro.info ${CMAKE_SOURCE_DIR}/LICENSE ${FONT_LICENCES}
          ${CMAKE_SOURCE_DIR}/cmake/fixed_zip.py
  VERBATIM
  COMMENT "Zipping the libretro core")
add_custom_target(libretro_zip ALL DEPENDS ${LIBRETRO_ZIP})
