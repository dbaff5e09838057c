# add_jvm_test(<name> JAVA <java launcher> CLASS_PATH <a:b:...> SELECT <JUnit console selectors...>
#              [LIBRARY_DIRS <dirs...>] [JVM_OPTIONS <options...>] [ENVIRONMENT <VAR=value...>]
#              [LABELS <labels...>] [TIMEOUT <seconds>])
#
# A JUnit 5 run in a JVM of its own under -Xcheck:jni; any JNI warning the
# JVM prints fails it. On the newer JDK (24+) it runs with
# --illegal-native-access=deny. LIBRARY_DIRS (default: the bridge's folder, then the
# stand-ins') are the JVM's java.library.path and the loader's
# LD_LIBRARY_PATH: the bridge has no RUNPATH, so the folder of the client
# libraries it needs is always named here.
include(TestTools)
set(PELNAR_JUNIT_CONSOLE /usr/share/java/junit-platform-console-standalone.jar)
if(EXISTS ${PELNAR_JUNIT_CONSOLE})
  set(PELNAR_JUNIT_FOUND TRUE)
else()
  set(PELNAR_JUNIT_FOUND FALSE)
  pelnar_missing_test_tool("JUnit 5 console launcher" junit5)
endif()
set(PELNAR_JNI_FAILURES "WARNING in native method|FATAL ERROR in native method|WARNING: JNI local refs")
find_package(NewerJdk)

function(add_jvm_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "JAVA;CLASS_PATH;TIMEOUT"
    "SELECT;LIBRARY_DIRS;JVM_OPTIONS;ENVIRONMENT;LABELS")
  if(NOT arg_LIBRARY_DIRS)
    set(arg_LIBRARY_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY} ${PELNAR_STAND_IN_DIR})
  endif()
  string(REPLACE ";" ":" libraryPath "${arg_LIBRARY_DIRS}")
  # The suites run from the class path (their classes share the bridge
  # class's package), so ALL-UNNAMED is the narrowest grant that works. On a
  # JDK that restricts JNI (24 and newer) all other native access is denied:
  # the run proves that the grant suffices.
  set(nativeAccess --enable-native-access=ALL-UNNAMED)
  if(arg_JAVA STREQUAL "${NewerJdk_JAVA}" AND NewerJdk_VERSION GREATER_EQUAL 24)
    list(APPEND nativeAccess --illegal-native-access=deny)
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libraryPath} ${arg_ENVIRONMENT}
            ${arg_JAVA} -Xcheck:jni ${nativeAccess} ${arg_JVM_OPTIONS}
            -Djava.library.path=${libraryPath}
            -jar ${PELNAR_JUNIT_CONSOLE} --disable-banner --disable-ansi-colors --details=tree
            --fail-if-no-tests --class-path ${arg_CLASS_PATH} ${arg_SELECT})
  set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "${PELNAR_JNI_FAILURES}")
  if(arg_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
  endif()
  if(arg_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
endfunction()

# pelnar_for_each_jdk(<function>): calls <function>(<suffix> <java>) for the
# build's JDK (suffix "") and, when one is found, the newer JDK (suffix
# Jdk<version>): each suite's JVM tests, once per JDK.
function(pelnar_for_each_jdk function)
  cmake_language(CALL ${function} "" ${Java_JAVA_EXECUTABLE})
  if(NewerJdk_FOUND)
    cmake_language(CALL ${function} "Jdk${NewerJdk_VERSION}" ${NewerJdk_JAVA})
  endif()
endfunction()
