# The profile's training run: a short bench of the counting engine in a directory of its own.
file(MAKE_DIRECTORY ${DIR})
file(WRITE ${DIR}/bench.txt "bench -5\nquit\n")
execute_process(COMMAND ${ENGINE} WORKING_DIRECTORY ${DIR} INPUT_FILE ${DIR}/bench.txt
                OUTPUT_FILE ${DIR}/bench.out ERROR_FILE ${DIR}/bench.out RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the training bench failed (${result}), see ${DIR}/bench.out")
endif()
file(TOUCH ${STAMP})
