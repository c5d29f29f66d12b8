# The Windows build: the game on Win32, and a zip (and, where NSIS is
# installed, an installer). Needs no SDL, fontconfig or pkg-config; FreeType
# comes from MOTHERSHIP_FREETYPE_DIR (tools/build-windows builds it). Cross
# from Linux with cmake/mingw-w64-x86_64.cmake.

# The icon and the manifest, from the art at build time.
set(WIN_RC ${CMAKE_BINARY_DIR}/generated/mothership.rc)
set(WIN_MANIFEST ${CMAKE_SOURCE_DIR}/platform/win32/mothership.manifest)
add_custom_command(
  OUTPUT ${WIN_RC}
  COMMAND ${CMAKE_COMMAND} -DICON=${CMAKE_SOURCE_DIR}/art/icon.txt -DMANIFEST=${WIN_MANIFEST} -DOUT=${WIN_RC}
          -P ${CMAKE_SOURCE_DIR}/cmake/windows_resources.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/art/icon.txt ${WIN_MANIFEST} ${CMAKE_SOURCE_DIR}/cmake/windows_resources.cmake
  COMMENT "Making the Windows icon and manifest resources")

# The game: one self-contained exe for a double-click, with no DLL beside the system's own.
add_executable(mothership WIN32 platform/win32/main.cpp platform/win32/win32_runtime.cpp ${WIN_RC})
set_source_files_properties(${WIN_RC} PROPERTIES OBJECT_DEPENDS ${WIN_MANIFEST})
target_link_libraries(mothership PRIVATE mothership_app mothership_text gdi32 user32 shell32)
set_target_properties(mothership PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(MSVC)
  # The manifest comes from the resource script.
  target_link_options(mothership PRIVATE /MANIFEST:NO)
endif()

if(MINGW)
  # No libgcc, libstdc++ or winpthread DLL to carry around, for the game and
  # for every test program alike.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -static")
endif()

install(TARGETS mothership RUNTIME DESTINATION .)
install(FILES README.md LICENSE ${FONT_LICENCES} DESTINATION .)
# The game carries FreeType inside it, and FreeType's licence with it.
install(FILES ${MOTHERSHIP_FREETYPE_DIR}/share/doc/freetype/FTL.TXT DESTINATION . RENAME FreeType-FTL.txt)

set(CPACK_PACKAGE_NAME mothership)
set(CPACK_PACKAGE_VENDOR "The mothership developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small keyboard arcade game: rescue the stranded, dodge the traffic")
set(CPACK_PACKAGE_INSTALL_DIRECTORY mothership)
set(CPACK_PACKAGE_FILE_NAME mothership-${PROJECT_VERSION}-win64)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_GENERATOR ZIP)
# The installer: 64-bit, with a Start-menu shortcut.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME mothership)
set(CPACK_NSIS_PACKAGE_NAME mothership)
set(CPACK_NSIS_INSTALLED_ICON_NAME mothership.exe)
set(CPACK_PACKAGE_EXECUTABLES mothership mothership)
include(CPack)
