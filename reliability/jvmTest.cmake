# add_reliability_jvm_test(name
#   JAVA <java launcher>  LIBRARY_PATH <dir>  CLASS_PATH <a:b:...>
#   SELECT <JUnit console selectors...>  [JVM_OPTIONS <options...>]
#   [ENVIRONMENT <VAR=value...>]  [LABELS <labels...>]  [TIMEOUT <seconds>])
#
# A JUnit 5 run in a JVM of its own under -Xcheck:jni, failing on every JNI
# warning as the suites in javaTests/ do.
set(reliabilityJunitConsole /usr/share/java/junit-platform-console-standalone.jar)
set(reliabilityJniFailures "WARNING in native method|FATAL ERROR in native method|WARNING: JNI local refs")
set(RELIABILITY_SANITIZED_LIBRARY_DIRECTORY ${CMAKE_BINARY_DIR}/lib-asan)
find_package(NewerJdk)

function(add_reliability_jvm_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "JAVA;LIBRARY_PATH;CLASS_PATH;TIMEOUT"
    "SELECT;JVM_OPTIONS;ENVIRONMENT;LABELS")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ${arg_ENVIRONMENT}
            ${arg_JAVA} -Xcheck:jni --enable-native-access=ALL-UNNAMED ${arg_JVM_OPTIONS}
            -Djava.library.path=${arg_LIBRARY_PATH}
            -jar ${reliabilityJunitConsole} --disable-banner --disable-ansi-colors --details=tree
            --fail-if-no-tests --class-path ${arg_CLASS_PATH} ${arg_SELECT})
  set_tests_properties(${name} PROPERTIES
    FAIL_REGULAR_EXPRESSION "${reliabilityJniFailures}"
    LABELS "reliability;${arg_LABELS}")
  if(arg_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
endfunction()
