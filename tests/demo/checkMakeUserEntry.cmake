# One run of the entry maker: TOOL with ARGS (split at '|'; @FILE@ stands for a
# product file holding FILE_TEXT), standard input from INPUT (with printf's
# escapes: \n, \r, \0; a terminal when TERMINAL is set: a pseudo-terminal of
# script(1)); the exit status must be EXIT and standard output and error
# together must match EXPECT, and must not match REFUSE when that is given.
# With PASSWORD, the entry's key must be PBKDF2-HMAC-SHA256 of exactly
# PASSWORD under the entry's salt and count, as OPENSSL derives it.
set(work ${WORK_DIR})
file(MAKE_DIRECTORY ${work})
set(productFile ${work}/product.txt)
if(DEFINED FILE_TEXT)
  string(REPLACE "\\n" "\n" text "${FILE_TEXT}")
  file(WRITE ${productFile} "${text}")
endif()
string(REPLACE "|" ";" ARGS "${ARGS}")
list(TRANSFORM ARGS REPLACE "@FILE@" ${productFile})
execute_process(COMMAND printf %b "${INPUT}" OUTPUT_FILE ${work}/input COMMAND_ERROR_IS_FATAL ANY)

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
if(DEFINED PASSWORD)
  if(NOT output MATCHES "pbkdf2-sha256\\$([0-9]+)\\$([0-9a-f]+)\\$([0-9a-f]+)\n")
    message(FATAL_ERROR "no entry made")
  endif()
  set(iterations ${CMAKE_MATCH_1})
  set(salt ${CMAKE_MATCH_2})
  set(key ${CMAKE_MATCH_3})
  string(HEX "${PASSWORD}" password)
  execute_process(COMMAND ${OPENSSL} kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt hexpass:${password}
                          -kdfopt hexsalt:${salt} -kdfopt iter:${iterations} PBKDF2
    OUTPUT_VARIABLE derived COMMAND_ERROR_IS_FATAL ANY)
  string(STRIP "${derived}" derived)
  string(REPLACE ":" "" derived "${derived}")
  string(TOLOWER "${derived}" derived)
  if(NOT derived STREQUAL key)
    message(FATAL_ERROR "the entry is not for the password '${PASSWORD}': key ${key}, openssl derives ${derived}")
  endif()
endif()
