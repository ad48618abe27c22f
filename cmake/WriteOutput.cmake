# Runs COMMAND (a list) and writes its standard output to OUT; fails when the command does.
#   cmake -DCOMMAND="prog;arg" -DOUT=file -P WriteOutput.cmake
execute_process(COMMAND ${COMMAND} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "${COMMAND} failed: ${result}")
endif()
