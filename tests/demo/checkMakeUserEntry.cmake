# One run of the entry maker: TOOL with ARGS (split at '|'; @FILE@ stands for a
# product file holding FILE_TEXT), standard input from INPUT (a terminal
# when TERMINAL is set: a pseudo-terminal of script(1)); the exit status
# must be EXIT and standard output and error together must match EXPECT,
# and must not match REFUSE when that is given.
set(work ${WORK_DIR})
file(MAKE_DIRECTORY ${work})
set(productFile ${work}/product.txt)
if(DEFINED FILE_TEXT)
  string(REPLACE "\\n" "\n" text "${FILE_TEXT}")
  file(WRITE ${productFile} "${text}")
endif()
string(REPLACE "|" ";" ARGS "${ARGS}")
list(TRANSFORM ARGS REPLACE "@FILE@" ${productFile})
string(REPLACE "\\n" "\n" input "${INPUT}")
file(WRITE ${work}/input "${input}")

if(TERMINAL)
  list(JOIN ARGS " " arguments)
  set(command script -qec "${TOOL} ${arguments}" /dev/null)
else()
  set(command ${TOOL} ${ARGS})
endif()
execute_process(COMMAND ${command} INPUT_FILE ${work}/input
  RESULT_VARIABLE exitCode OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(all "${output}${errors}")
message(STATUS "exit ${exitCode}:\n${all}")
if(NOT exitCode EQUAL EXIT)
  message(FATAL_ERROR "exit status ${exitCode}, expected ${EXIT}")
endif()
if(NOT all MATCHES "${EXPECT}")
  message(FATAL_ERROR "no match for: ${EXPECT}")
endif()
if(DEFINED REFUSE AND all MATCHES "${REFUSE}")
  message(FATAL_ERROR "matches what it must not: ${REFUSE}")
endif()
