# The README's quick start, as pasted: App.java from between its markers,
# the Linux javac and java lines from theirs, each run by the shell with
# INIT_STRING and USER_NAME set, with the installed tree's PREFIX in place
# of /usr (and the bridge's folder on java.library.path, which Debian's JDK
# has by itself). Run on the demo product against the
# stand-ins (LD_LIBRARY_PATH=STAND_IN_DIR); it must succeed with no
# warning from the JVM. With -DJAVA_BLOCK=<marker> the java line is the one
# between that marker and its end, which names the bridge's folder itself
# (as for a JDK that is not Debian's): nothing is added to it.
#   cmake -DREADME=... -DPREFIX=... -DJNI_DIR=... -DSTAND_IN_DIR=... -DJAVA_HOME=... -DWORK_DIR=...
#         -DINIT=... -DUSER=... -DPASSWORD=... [-DJAVA_BLOCK=...] -P checkQuickStart.cmake
file(READ ${README} readme)
include(${CMAKE_CURRENT_LIST_DIR}/readmeSection.cmake)

readme_code("${readme}" "quick-start App.java" "end of quick-start App.java" source)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/App.java "${source}")

readme_section("${readme}" "quick-start linux" "end of quick-start linux" commands)
string(REGEX MATCH "\n    (javac [^\n]+)" line "${commands}")
set(javacLine "${CMAKE_MATCH_1}")
if(JAVA_BLOCK)
  readme_section("${readme}" "${JAVA_BLOCK}" "end of ${JAVA_BLOCK}" commands)
endif()
string(REGEX MATCH "\n    (java [^\n]+)" line "${commands}")
set(javaLine "${CMAKE_MATCH_1}")
if(javacLine STREQUAL "" OR javaLine STREQUAL "")
  message(FATAL_ERROR "README: no javac and java lines in the quick start:\n${commands}")
endif()
foreach(line javacLine javaLine)
  string(REPLACE "/usr/" "${PREFIX}/" ${line} "${${line}}")
endforeach()
set(arguments " App \"$INIT_STRING\" \"$USER_NAME\"")
string(FIND "${javaLine}" "${arguments}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README: the java line does not end in '${arguments}':
${javaLine}")
endif()
if(NOT JAVA_BLOCK)
  string(REPLACE "${arguments}" " -Djava.library.path=${PREFIX}/${JNI_DIR}${arguments}" javaLine "${javaLine}")
endif()

# Each line as a shell runs it, with the JDK's tools first on PATH and the
# variables the README asks for set.
set(shell ${CMAKE_COMMAND} -E env PATH=${JAVA_HOME}/bin:$ENV{PATH} INIT_STRING=${INIT} USER_NAME=${USER}
  LD_LIBRARY_PATH=${STAND_IN_DIR} sh -c)
execute_process(COMMAND ${shell} "${javacLine}" WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${javacLine}:\n${output}${errors}")
endif()
file(WRITE ${WORK_DIR}/password "${PASSWORD}\n")
execute_process(COMMAND ${shell} "${javaLine}"
  WORKING_DIRECTORY ${WORK_DIR} INPUT_FILE ${WORK_DIR}/password
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "${javaLine}:\n${output}${errors}")
if(failed OR NOT output MATCHES "logged in, session valid: true\nreports/read: allow\nlogged out: true\n")
  message(FATAL_ERROR "the quick start did not run through")
endif()
if(errors MATCHES "WARNING")
  message(FATAL_ERROR "the JVM warned")
endif()
