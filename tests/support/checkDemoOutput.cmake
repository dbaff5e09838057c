# Runs the login demo (COMMAND, a list; standard input from INPUT_FILE when
# that is set) and checks that it exits with 0 and prints each step of the
# session on the demo file, in order, with its status and what it delivered.
if(DEFINED INPUT_FILE)
  set(input INPUT_FILE ${INPUT_FILE})
endif()
execute_process(COMMAND ${COMMAND} ${input} RESULT_VARIABLE exitCode OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "demo output:\n${output}${errors}")
if(NOT exitCode EQUAL 0)
  message(FATAL_ERROR "the demo exited with ${exitCode}")
endif()

set(steps
  "init string: product=[^\n]+\n"
  "JNIZorvaInit\\(initString\\) +0 +ok\n"
  "JNIGetVersion\\(\\) +0 +ok +version 900\n"
  "JNIAuthenticate\\(\"demo\", \\*+\\) +0 +ok +token [0-9a-f][0-9a-f][0-9a-f][0-9a-f]\\.\\.\\. \\(32 characters\\)\n"
  "JNIChkToken\\(token\\) +0 +ok\n"
  "JNIGetAclList\\(\"demo\"\\) +0 +ok +resources reports,wiki\n"
  "JNIGetPermissionList\\(\"demo\", \"reports\", \"read\"\\) +0 +ok +permission allow\n"
  "JNILogout\\(token\\) +0 +ok\n"
  "JNIChkToken\\(token\\) +22 +unknown or logged-out token +refused after logout")
set(rest "${output}")
foreach(step IN LISTS steps)
  string(REGEX MATCH "${step}" found "${rest}")
  if(found STREQUAL "")
    message(FATAL_ERROR "step missing or out of order: ${step}")
  endif()
  string(FIND "${rest}" "${found}" at)
  string(LENGTH "${found}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${rest}" ${after} -1 rest)
endforeach()
