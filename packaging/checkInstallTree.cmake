# Installs the build into a fresh PREFIX and checks the tree: exactly FILES
# (relative to it), the bridge's RUNPATH pointing at the stand-ins, and the
# installed launcher running the login demo end to end.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE found RELATIVE ${PREFIX} ${PREFIX}/*)
include(${CMAKE_CURRENT_LIST_DIR}/expectFiles.cmake)
expect_files("install tree" "${found}" "${FILES}")

execute_process(COMMAND readelf -d ${PREFIX}/lib/libpelnarZorvaAuth.so OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
if(NOT dynamic MATCHES "\\(RUNPATH\\)[^\n]*\\[\\$ORIGIN/stand-in\\]")
  message(FATAL_ERROR "the bridge's RUNPATH is not $ORIGIN/stand-in:\n${dynamic}")
endif()

# The build tree out of reach: the installed libraries must find each other.
set(ENV{LD_LIBRARY_PATH} "")
set(ENV{JAVA} ${JAVA})
set(ENV{PELNAR_DEMO_PASSWORD} ${DEMO_PASSWORD})
set(COMMAND ${PREFIX}/bin/pelnarZorvaAuthDemo)
include(${CHECK_DEMO})
