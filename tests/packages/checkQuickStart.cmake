# The README's quick start, as pasted: App.java from between its markers,
# then one shell script of the demo's values (the lines between the
# "quick-start demo" markers), the Linux javac line and a java line, with
# the installed tree's PREFIX in place of /usr. The shell gets no variable
# the README does not name: LD_LIBRARY_PATH is unset, PATH has the JDK's
# tools first. The password goes to standard input, as the README says. The
# java line is the Linux one, which Debian's JDK runs with
# /usr/lib/<triplet>/jni on its java.library.path: for the tree in its
# place, that folder is named (-Djava.library.path=PREFIX/JNI_DIR). With
# -DJAVA_BLOCK=<marker> it is the one between that marker and its end,
# which names the bridge's folder itself (as for a JDK that is not
# Debian's): nothing is added to it. It must succeed with no warning from
# the JVM. Without JAVA_BLOCK, App then runs as a named module too, with the
# README's module-info.java.
#   cmake -DREADME=... -DPREFIX=... -DJNI_DIR=... -DJAVA_HOME=... -DWORK_DIR=... -DPASSWORD=...
#         [-DJAVA_BLOCK=...] -P checkQuickStart.cmake
file(READ ${README} readme)
include(${CMAKE_CURRENT_LIST_DIR}/readmeSection.cmake)

readme_code("${readme}" "quick-start App.java" "end of quick-start App.java" source)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/App.java "${source}")

readme_commands("${readme}" "quick-start demo" "end of quick-start demo" values)
readme_commands("${readme}" "quick-start linux" "end of quick-start linux" commands)
string(REGEX MATCH "(^|\n)(javac [^\n]+)" line "${commands}")
set(javacLine "${CMAKE_MATCH_2}")
if(JAVA_BLOCK)
  readme_commands("${readme}" "${JAVA_BLOCK}" "end of ${JAVA_BLOCK}" commands)
endif()
string(REGEX MATCH "(^|\n)(java [^\n]+)" line "${commands}")
set(javaLine "${CMAKE_MATCH_2}")
if(values STREQUAL "" OR javacLine STREQUAL "" OR javaLine STREQUAL "")
  message(FATAL_ERROR "README: no demo values, javac and java lines in the quick start:\n${values}${commands}")
endif()
set(arguments " App \"$INIT_STRING\" \"$USER_NAME\"")
string(FIND "${javaLine}" "${arguments}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README: the java line does not end in '${arguments}':
${javaLine}")
endif()
if(NOT JAVA_BLOCK)
  string(REPLACE "${arguments}" " -Djava.library.path=/usr/${JNI_DIR}${arguments}" javaLine "${javaLine}")
endif()

# run_quick_start(<script> <what>): runs it as the reader's shell would, password on standard input.
function(run_quick_start script what)
  string(REPLACE "/usr/" "${PREFIX}/" script "${script}")
  file(WRITE ${WORK_DIR}/quickStart.sh "${script}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=INIT_STRING --unset=USER_NAME
                          --unset=PRODUCT_DIR PATH=${JAVA_HOME}/bin:$ENV{PATH} sh -e quickStart.sh
    WORKING_DIRECTORY ${WORK_DIR} INPUT_FILE ${WORK_DIR}/password
    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  message(STATUS "${script}${output}${errors}")
  if(failed OR NOT output MATCHES "logged in, session valid: true\nreports/read: allow\nlogged out: true\n")
    message(FATAL_ERROR "${what} did not run through")
  endif()
  if(errors MATCHES "WARNING")
    message(FATAL_ERROR "${what}: the JVM warned")
  endif()
endfunction()
file(WRITE ${WORK_DIR}/password "${PASSWORD}\n")
run_quick_start("${values}${javacLine}\n${javaLine}\n" "the quick start")

# The README's module-info.java, for App in a package of its own, run from
# the module path in the README's form (its placeholders filled in).
if(JAVA_BLOCK)
  return()
endif()
readme_code("${readme}" "quick-start module-info.java" "end of quick-start module-info.java" moduleInfo)
if(NOT moduleInfo MATCHES "^module ([a-z.]+) {")
  message(FATAL_ERROR "README: no module-info.java:\n${moduleInfo}")
endif()
set(module ${CMAKE_MATCH_1})
set(sources ${WORK_DIR}/module/src)
file(WRITE ${sources}/module-info.java "${moduleInfo}")
file(WRITE ${sources}/com/example/App.java "package com.example;\n\n${source}")
set(jar /usr/share/java/pelnarZorvaAuth.jar)
run_quick_start("${values}javac -d module/classes --module-path ${jar} ${sources}/module-info.java ${sources}/com/example/App.java
java -DpelnarZorvaAuth.productDir=\"$PRODUCT_DIR\" -Djava.library.path=/usr/${JNI_DIR} --module-path ${jar}:module/classes \\
  --enable-native-access=com.brivane.kalmora.pelnarzorvaauth -m ${module}/com.example.App \"$INIT_STRING\" \"$USER_NAME\"
" "the quick start as a named module")
