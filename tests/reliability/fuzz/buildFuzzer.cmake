# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DCOMPILER=... -DPELNAR_SOURCE_DIR=...
#       -DPELNAR_INCLUDE_DIRS=... -P buildFuzzer.cmake
# Configures and builds the fuzz target with clang, as a build of its own.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
          -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DPELNAR_SOURCE_DIR=${PELNAR_SOURCE_DIR} "-DPELNAR_INCLUDE_DIRS=${PELNAR_INCLUDE_DIRS}"
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j 2 COMMAND_ERROR_IS_FATAL ANY)
file(MAKE_DIRECTORY ${BINARY_DIR}/corpus)
