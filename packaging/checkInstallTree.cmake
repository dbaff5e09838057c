# Installs the build into a fresh PREFIX and checks the tree: exactly FILES
# (relative to it); the bridge with no search path of its own, so that
# without the product's libraries it does not load, naming the one missing;
# and the installed demo launcher running the login demo end to end against
# the stand-ins it names itself.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE found RELATIVE ${PREFIX} LIST_DIRECTORIES false ${PREFIX}/*)
include(${CMAKE_CURRENT_LIST_DIR}/expectFiles.cmake)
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
