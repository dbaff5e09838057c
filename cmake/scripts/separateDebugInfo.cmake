# Moves the debug information of a linked ELF file into a file of its own
# and strips the file in place, leaving a link to the debug file (its name
# and CRC) in .gnu_debuglink. The debug file also goes under its build ID,
# as debuggers and debuginfod look it up:
#   <FILE>.debug
#   <DEBUG_ROOT>/.build-id/<first two hex digits>/<rest>.debug
# Run as: cmake -DFILE=... -DDEBUG_ROOT=... -DOBJCOPY=... -DREADELF=... -P separateDebugInfo.cmake
cmake_path(GET FILE FILENAME name)
cmake_path(GET FILE PARENT_PATH directory)
set(debugFile ${FILE}.debug)

execute_process(COMMAND ${READELF} --notes ${FILE} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${FILE}: no build ID to file its debug information under")
endif()
set(buildIdPath ${DEBUG_ROOT}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)

execute_process(COMMAND ${OBJCOPY} --only-keep-debug --compress-debug-sections=none ${FILE} ${debugFile}
  COMMAND_ERROR_IS_FATAL ANY)
# The link is the bare file name (objcopy records only that) and the CRC of
# the debug file's contents, so it is the same from any build folder.
execute_process(COMMAND ${OBJCOPY} --strip-all --add-gnu-debuglink=${name}.debug ${name} ${name}.stripped
  WORKING_DIRECTORY ${directory} COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${FILE}.stripped ${FILE})

# Only this file's current debug file under the root: no stale build IDs.
file(REMOVE_RECURSE ${DEBUG_ROOT})
cmake_path(GET buildIdPath PARENT_PATH buildIdDirectory)
file(MAKE_DIRECTORY ${buildIdDirectory})
file(COPY_FILE ${debugFile} ${buildIdPath})
