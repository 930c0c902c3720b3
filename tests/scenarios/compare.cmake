# Replays SCRIPT with PROGRAM and compares its standard output with EXPECTED; prints a diff when they differ.
execute_process(
  COMMAND ${PROGRAM} run ${SCRIPT}
  OUTPUT_FILE ${ACTUAL}
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dowsel-sim exited with ${status}:\n${errors}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL} RESULT_VARIABLE differs)
if(differs)
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND ${DIFF} -u ${EXPECTED} ${ACTUAL})
  endif()
  message(FATAL_ERROR "the output of ${SCRIPT} differs from ${EXPECTED}; it is in ${ACTUAL}")
endif()
