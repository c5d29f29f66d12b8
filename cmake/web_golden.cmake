# Runs the simulator built for Node on SCRIPT and compares what it prints
# with the script's .expected file beside it.
string(REGEX REPLACE "\\.sim$" ".expected" expected_file "${SCRIPT}")
execute_process(
  COMMAND node --no-experimental-fetch ${SIM} ${SCRIPT}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the simulator exited with ${rc}: ${err}")
endif()
file(READ ${expected_file} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the output differs from ${expected_file}:\n${out}")
endif()
