# The packages' timestamps: SOURCE_DATE_EPOCH from the environment when the
# builder gives one (tools/release gives the commit's), otherwise the time of
# the commit being packaged, otherwise the release date; never the time of
# the build. CPack reads it from its environment while it writes the
# archives, so the project's CPack file, which cpack runs, sets it there.

# The release date at midnight UTC, for a source tree without its history.
string(REGEX MATCH "^([0-9]+)-0*([0-9]+)-0*([0-9]+)$" date ${MOTHERSHIP_RELEASE_DATE})
set(y ${CMAKE_MATCH_1})
set(m ${CMAKE_MATCH_2})
set(d ${CMAKE_MATCH_3})
if(m LESS_EQUAL 2)
  math(EXPR y "${y} - 1")
endif()
# Days since 1970-01-01 of a Gregorian date, in whole 400-year eras.
math(EXPR era "${y} / 400")
math(EXPR yoe "${y} - ${era} * 400")
math(EXPR doy "(153 * ((${m} + 9) % 12) + 2) / 5 + ${d} - 1")
math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
math(EXPR MOTHERSHIP_RELEASE_EPOCH "(${era} * 146097 + ${doe} - 719468) * 86400")

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/generated/cpack_project.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "# Made by cmake/reproducible.cmake: run by cpack, before it packs.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C \"${CMAKE_SOURCE_DIR}\" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT epoch MATCHES \"^[0-9]+$\")
    set(epoch ${MOTHERSHIP_RELEASE_EPOCH})
  endif()
  set(ENV{SOURCE_DATE_EPOCH} \"\${epoch}\")
endif()
")
