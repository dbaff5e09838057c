# The README's quick start, as pasted: App.java from between its markers,
# the Linux javac and java lines from theirs, with the installed tree's
# PREFIX in place of /usr (and the bridge's folder on java.library.path,
# which Debian's JDK has by itself). Run on the demo product against the
# stand-ins (LD_LIBRARY_PATH=STAND_IN_DIR); it must succeed with no
# warning from the JVM.
#   cmake -DREADME=... -DPREFIX=... -DJNI_DIR=... -DSTAND_IN_DIR=... -DJAVA_HOME=... -DWORK_DIR=...
#         -DINIT=... -DUSER=... -DPASSWORD=... -P checkQuickStart.cmake
file(READ ${README} readme)
include(${CMAKE_CURRENT_LIST_DIR}/readmeSection.cmake)

readme_code("${readme}" "quick-start App.java" "end of quick-start App.java" source)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/App.java "${source}")

readme_section("${readme}" "quick-start linux" "end of quick-start linux" commands)
string(REGEX MATCH "\n    (javac [^\n]+)" line "${commands}")
set(javacLine "${CMAKE_MATCH_1}")
string(REGEX MATCH "\n    (java [^\n]+)" line "${commands}")
set(javaLine "${CMAKE_MATCH_1}")
if(javacLine STREQUAL "" OR javaLine STREQUAL "")
  message(FATAL_ERROR "README: no javac and java lines in the quick start:\n${commands}")
endif()
foreach(line javacLine javaLine)
  string(REPLACE "/usr/" "${PREFIX}/" ${line} "${${line}}")
endforeach()
string(REPLACE " App \"<init string>\" <user>" " -Djava.library.path=${PREFIX}/${JNI_DIR} App \"${INIT}\" ${USER}"
  javaLine "${javaLine}")
separate_arguments(javacCommand UNIX_COMMAND "${javacLine}")
separate_arguments(javaCommand UNIX_COMMAND "${javaLine}")
list(POP_FRONT javacCommand)
list(POP_FRONT javaCommand)

execute_process(COMMAND ${JAVA_HOME}/bin/javac ${javacCommand} WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "javac ${javacCommand}:\n${output}${errors}")
endif()
file(WRITE ${WORK_DIR}/password "${PASSWORD}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${STAND_IN_DIR} ${JAVA_HOME}/bin/java ${javaCommand}
  WORKING_DIRECTORY ${WORK_DIR} INPUT_FILE ${WORK_DIR}/password
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "java ${javaCommand}:\n${output}${errors}")
if(failed OR NOT output MATCHES "logged in, session valid: true\nreports/read: allow\nlogged out: true\n")
  message(FATAL_ERROR "the quick start did not run through")
endif()
if(errors MATCHES "WARNING")
  message(FATAL_ERROR "the JVM warned")
endif()
