# Compiles SOURCE with the FLAGS given (a ;-list) and passes when the compiler refuses it and its
# first error says what EXPECTED matches.
execute_process(COMMAND ${COMPILER} ${FLAGS} -fsyntax-only ${SOURCE}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled with ${FLAGS}")
endif()
string(REGEX MATCH "[^\n]*error[^\n]*" first_error "${output}")
if(NOT first_error MATCHES "${EXPECTED}")
  message(FATAL_ERROR "the compiler's first error on ${SOURCE} is not \"${EXPECTED}\":\n${output}")
endif()
message(STATUS "refused as expected: ${first_error}")
