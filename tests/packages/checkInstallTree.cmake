# Installs the build into a fresh PREFIX and checks the tree: exactly FILES
# (relative to it); the bridge with no search path of its own, so that
# without the product's libraries it does not load, naming the one missing;
# the installed diagnosis naming the missing library, and content with the
# stand-ins; and the installed demo launcher running the login demo end to
# end against the stand-ins it names itself. With NEWER_JAVA, both launchers
# again on that JDK under --illegal-native-access=deny, without a warning.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE found RELATIVE ${PREFIX} LIST_DIRECTORIES false ${PREFIX}/*)
include(${EXPECT_FILES})
expect_files("install tree" "${found}" "${FILES}")

set(bridge ${PREFIX}/${JNI_DIR}/libpelnarZorvaAuth.so)
execute_process(COMMAND readelf -d ${bridge} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
if(dynamic MATCHES "\\((RUNPATH|RPATH)\\)")
  message(FATAL_ERROR "the installed bridge names a search path of its own:\n${dynamic}")
endif()

# The build tree out of reach: the installed files must do on their own.
set(ENV{LD_LIBRARY_PATH} "")
execute_process(
  COMMAND ${JAVA} -Djava.library.path=${PREFIX}/${JNI_DIR} -cp ${PREFIX}/share/java/pelnarZorvaAuth.jar
          ${LOAD_BRIDGE}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors COMMAND_ERROR_IS_FATAL ANY)
if(NOT output MATCHES "not loaded: [^\n]*libkemlo(Sess|Acl)90x64\\.so: cannot open shared object file")
  message(FATAL_ERROR "the installed bridge without the product's libraries:\n${output}${errors}")
endif()

set(ENV{JAVA} ${JAVA})
set(ENV{PELNAR_DEMO_PASSWORD} ${DEMO_PASSWORD})
set(COMMAND ${PREFIX}/bin/pelnarZorvaAuthDemo)
include(${CHECK_DEMO})

# run_diagnose(<java> <expected exit code> <expected output regex> [LD_LIBRARY_PATH value])
function(run_diagnose java expectedExit expected)
  set(ENV{LD_LIBRARY_PATH} "${ARGN}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env JAVA=${java} ${PREFIX}/bin/pelnarZorvaAuthDiagnose
                          --init product=${PREFIX}/${DEMO_DATA_DIR}/demoProduct.txt
    RESULT_VARIABLE exitCode OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(ENV{LD_LIBRARY_PATH} "")
  if(NOT exitCode EQUAL expectedExit OR NOT output MATCHES "${expected}" OR errors MATCHES "WARNING")
    message(FATAL_ERROR "the installed diagnosis: expected exit ${expectedExit} and '${expected}', got ${exitCode}:\n"
                        "${output}${errors}")
  endif()
endfunction()

set(missing "\n  libkemloSess90x64\\.so: MISSING, needed by libpelnarZorvaAuth\\.so\n")
set(initialised "\nLoaded: +yes\nJNIZorvaInit: +status 0\nJNIGetVersion: +status 0, server version 900\n")
run_diagnose(${JAVA} 1 "${missing}")
# The stand-ins in the product's place: status 5, never 0.
run_diagnose(${JAVA} 5 "${initialised}" ${PREFIX}/${STAND_IN_DIR})
if(NEWER_JAVA)
  set(ENV{JDK_JAVA_OPTIONS} --illegal-native-access=deny)
  run_diagnose(${NEWER_JAVA} 5 "${initialised}" ${PREFIX}/${STAND_IN_DIR})
  set(ENV{JAVA} ${NEWER_JAVA})
  include(${CHECK_DEMO})
  if(errors MATCHES "WARNING")
    message(FATAL_ERROR "the demo launcher on ${NEWER_JAVA} under --illegal-native-access=deny warns:\n${errors}")
  endif()
endif()
