# The browser build, under em++ (tools/build-web sets it up): the game as a
# WebAssembly module with its page, and the simulator for Node. No SDL or
# X11 here; the text is drawn from the baked glyph table in generated/.

set(MOTHERSHIP_SITE_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the page and its files are put")
# The step reader reports a bad line by throwing, and the launch catches it
# to name the line: em++ catches nothing unless asked, at compile and link.
# WebAssembly's own exceptions, not JavaScript's: a call that may throw costs
# nothing extra, where JavaScript's wrap each such call in a trip out of the
# module and back (50 KB more of module).
target_compile_options(warnings INTERFACE -fwasm-exceptions)
target_link_options(warnings INTERFACE -fwasm-exceptions)
# Small over fast: the page downloads the module, and a tick of the game
# takes far less than its 15.625 ms either way (tests/web/timing-bench.mjs).
target_compile_options(warnings INTERFACE $<$<CONFIG:Release>:-Oz>)
target_link_options(warnings INTERFACE $<$<CONFIG:Release>:-Oz>)

# The simulator, run by Node on the host's files.
target_link_options(mothership-sim PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

# The module the page loads: createMothership() makes one. The offline
# variant carries its WebAssembly inside the script, for a page opened from disk.
add_library(mothership_web OBJECT platform/web/main.cpp platform/web/web_runtime.cpp)
target_link_libraries(mothership_web PUBLIC mothership_app)
set(WEB_LINK_OPTIONS
  -sMODULARIZE=1 -sEXPORT_NAME=createMothership -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,ccall,FS -sFORCE_FILESYSTEM=1 --no-entry)
foreach(variant mothership mothership-offline)
  add_executable(${variant} $<TARGET_OBJECTS:mothership_web>)
  target_link_libraries(${variant} PRIVATE mothership_app)
  target_link_options(${variant} PRIVATE ${WEB_LINK_OPTIONS})
  set_target_properties(${variant} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endforeach()
target_link_options(mothership-offline PRIVATE -sSINGLE_FILE=1)

# The page's and the web app's icons: the window icon's art, drawn by the
# desktop's icon tool run under Node (without its fetch, which this module
# would try on a file).
find_program(NODE node REQUIRED)
add_executable(make_icons tools/make_icons.cpp)
target_link_libraries(make_icons PRIVATE mothership_sim)
target_link_options(make_icons PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set(ICON ${CMAKE_BINARY_DIR}/icons/32x32/mothership.png)
add_custom_command(
  OUTPUT ${ICON}
  COMMAND ${NODE} --no-experimental-fetch $<TARGET_FILE:make_icons> ${CMAKE_BINARY_DIR}/icons
  DEPENDS make_icons
  COMMENT "Drawing the page's icons")

# The software centres' screenshots, drawn by the simulator under Node (no
# fetch, as for the icons); the site serves
# them where the Linux metainfo says (MOTHERSHIP_HOMEPAGE/screenshots/).
set(SCREENSHOTS_DIR ${CMAKE_BINARY_DIR}/screenshots)
add_custom_command(
  OUTPUT ${SCREENSHOTS_DIR}/title.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SCREENSHOTS_DIR}
  COMMAND ${CMAKE_COMMAND} -E chdir ${SCREENSHOTS_DIR}
          ${NODE} --no-experimental-fetch $<TARGET_FILE:mothership-sim> ${CMAKE_SOURCE_DIR}/dist/screenshots.sim
  DEPENDS mothership-sim ${CMAKE_SOURCE_DIR}/dist/screenshots.sim
  COMMENT "Drawing the screenshots")

# The site: the page, its icons, the module, the licences of everything in
# it, the web app's manifest and service worker, and the screenshots.
set(PAGE_FILES ${CMAKE_SOURCE_DIR}/platform/web/index.html
               ${CMAKE_SOURCE_DIR}/platform/web/page.css ${CMAKE_SOURCE_DIR}/platform/web/licences.html
               ${CMAKE_SOURCE_DIR}/platform/web/app.js ${CMAKE_SOURCE_DIR}/platform/web/manifest.webmanifest)
# The page's script, an ES module for each of its jobs; main.js starts it.
set(PAGE_MODULES)
foreach(name main game canvas problem loop keys fullscreen touch pads session recordings api tickets board offer)
  list(APPEND PAGE_MODULES ${CMAKE_SOURCE_DIR}/platform/web/page/${name}.js)
endforeach()
# The offline page opens from disk, where a browser fetches no module: its
# script is the modules bundled into one, by Debian's esbuild, run in the
# site so that the names it notes are the same from any build folder.
find_program(ESBUILD esbuild)
if(NOT ESBUILD)
  message(FATAL_ERROR "The offline page's script is bundled by esbuild, which is not installed; install the package esbuild (tools/install-deps --web does).")
endif()
set(OFFLINE_SCRIPT ${CMAKE_BINARY_DIR}/page-offline.js)
set(SERVICE_WORKER ${CMAKE_SOURCE_DIR}/platform/web/service-worker.js)
set(COPY_ICONS)
foreach(size 32 64 128 192 256 512)
  list(APPEND COPY_ICONS COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/icons/${size}x${size}/mothership.png
       ${MOTHERSHIP_SITE_DIR}/icons/mothership-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${MOTHERSHIP_SITE_DIR}/index.html ${MOTHERSHIP_SITE_DIR}/mothership-offline.html
         ${MOTHERSHIP_SITE_DIR}/service-worker.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MOTHERSHIP_SITE_DIR}/licences ${MOTHERSHIP_SITE_DIR}/icons
          ${MOTHERSHIP_SITE_DIR}/screenshots
  COMMAND ${CMAKE_COMMAND} -E copy ${PAGE_FILES} ${MOTHERSHIP_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${MOTHERSHIP_SITE_DIR}/page
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MOTHERSHIP_SITE_DIR}/page
  COMMAND ${CMAKE_COMMAND} -E copy ${PAGE_MODULES} ${MOTHERSHIP_SITE_DIR}/page
  COMMAND ${CMAKE_COMMAND} -E chdir ${MOTHERSHIP_SITE_DIR}
          ${ESBUILD} page/main.js --bundle --format=esm --log-level=warning --outfile=${OFFLINE_SCRIPT}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/mothership.js ${CMAKE_BINARY_DIR}/mothership.wasm
          ${MOTHERSHIP_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${ICON} ${MOTHERSHIP_SITE_DIR}/icon-32.png
  ${COPY_ICONS}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${SCREENSHOTS_DIR} ${MOTHERSHIP_SITE_DIR}/screenshots
  COMMAND ${CMAKE_COMMAND} -E copy ${FONT_LICENCES} ${MOTHERSHIP_SITE_DIR}/licences
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${MOTHERSHIP_SITE_DIR}/licences/mothership-LICENSE.txt
  # Emscripten's standard library writes and reads reals through these two (form/float_chars.h).
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/third_party/fmt/LICENSE-exception
          ${MOTHERSHIP_SITE_DIR}/licences/fmt-LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/third_party/fast_float/LICENSE-MIT
          ${MOTHERSHIP_SITE_DIR}/licences/fast_float-LICENSE-MIT.txt
  COMMAND ${CMAKE_COMMAND} -DSITE=${MOTHERSHIP_SITE_DIR} -DMODULE=${CMAKE_BINARY_DIR}/mothership-offline.js
          -DSCRIPT=${OFFLINE_SCRIPT} -P ${CMAKE_SOURCE_DIR}/cmake/web_offline_page.cmake
  # Last: the worker's version is a digest of everything above.
  COMMAND ${CMAKE_COMMAND} -DSITE=${MOTHERSHIP_SITE_DIR} -DTEMPLATE=${SERVICE_WORKER}
          -P ${CMAKE_SOURCE_DIR}/cmake/web_service_worker.cmake
  DEPENDS mothership mothership-offline ${PAGE_FILES} ${PAGE_MODULES} ${SERVICE_WORKER} ${ICON} ${SCREENSHOTS_DIR}/title.png
          ${FONT_LICENCES} ${CMAKE_SOURCE_DIR}/third_party/fmt/LICENSE-exception ${CMAKE_SOURCE_DIR}/third_party/fast_float/LICENSE-MIT
          ${CMAKE_SOURCE_DIR}/cmake/web_offline_page.cmake ${CMAKE_SOURCE_DIR}/cmake/web_service_worker.cmake
  COMMENT "Putting the site together in ${MOTHERSHIP_SITE_DIR}")
add_custom_target(site ALL DEPENDS ${MOTHERSHIP_SITE_DIR}/index.html)

# Tests: the simulator draws every golden trace and frame under Node exactly,
# and the page's module stays small enough to download.
if(MOTHERSHIP_TESTS)
  enable_testing()
  add_test(NAME web_module_size
           COMMAND ${CMAKE_COMMAND} -DMODULE=${MOTHERSHIP_SITE_DIR}/mothership.wasm -DLIMIT=150000
                   -DOUT=${CMAKE_BINARY_DIR}/module-size -P ${CMAKE_SOURCE_DIR}/cmake/web_module_size.cmake)
  add_test(NAME web_golden COMMAND ${CMAKE_SOURCE_DIR}/tests/golden/check web_golden
                                   ${NODE} --no-experimental-fetch ${CMAKE_BINARY_DIR}/mothership-sim.js)
endif()
