# Checks that gdb finds a bridge function's source line from the stripped
# library and its debug file alone, as from a crash in the field: the
# library copied to a folder of its own, the debug file found
#   by build ID    under a debug-file-directory (.build-id/xx/yyyy.debug, as
#                  the debug packages install it), and
#   by debuglink   beside the library (the name and CRC in .gnu_debuglink).
# DEBUG_FILE is the debug file to offer; a control offers none
# (DEBUG_FILE empty) or one of another build, and must fail. With ARCHIVES
# (the packages), these are unpacked first, LIBRARY is a path in them and
# the debug file is the one they hold under DEBUG_ROOT by the library's
# build ID.
# Run as: cmake -DLIBRARY=... -DDEBUG_FILE=... -DFUNCTION=... -DSOURCE=<its source file>
#               -DGDB=... -DREADELF=... -DWORK=<scratch folder> -P checkDebugInfo.cmake
#         cmake -DARCHIVES=<.tar.gz files> -DLIBRARY=<path in them> -DDEBUG_ROOT=<path in them> ...
file(STRINGS ${SOURCE} sourceLines)
set(definitionLine 0)
set(number 0)
foreach(line IN LISTS sourceLines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "${FUNCTION}\\(")
    set(definitionLine ${number})
    break()
  endif()
endforeach()
if(NOT definitionLine)
  message(FATAL_ERROR "${FUNCTION} is not defined in ${SOURCE}")
endif()
math(EXPR bodyLine "${definitionLine} + 1")

file(REMOVE_RECURSE ${WORK})
if(ARCHIVES)
  file(MAKE_DIRECTORY ${WORK}/unpacked)
  foreach(archive IN LISTS ARCHIVES)
    file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${WORK}/unpacked)
  endforeach()
  set(LIBRARY ${WORK}/unpacked/${LIBRARY})
endif()
execute_process(COMMAND ${READELF} --notes ${LIBRARY} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${LIBRARY} has no build ID")
endif()
set(buildIdPath .build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
if(ARCHIVES)
  set(DEBUG_FILE ${WORK}/unpacked/${DEBUG_ROOT}/${buildIdPath})
  if(NOT EXISTS ${DEBUG_FILE})
    message(FATAL_ERROR "the packages hold no ${DEBUG_ROOT}/${buildIdPath} for ${LIBRARY}")
  endif()
endif()
cmake_path(GET LIBRARY FILENAME libraryName)
execute_process(COMMAND ${READELF} --sections ${LIBRARY} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
if(sections MATCHES "\\.debug_info")
  message(FATAL_ERROR "${LIBRARY} is not stripped")
endif()

# lookup: buildId or debuglink
function(find_source_line lookup)
  set(folder ${WORK}/${lookup})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder}/lib ${folder}/debug)
  file(COPY_FILE ${LIBRARY} ${folder}/lib/${libraryName})
  if(DEBUG_FILE AND lookup STREQUAL "buildId")
    cmake_path(GET buildIdPath PARENT_PATH buildIdFolder)
    file(MAKE_DIRECTORY ${folder}/debug/${buildIdFolder})
    file(COPY_FILE ${DEBUG_FILE} ${folder}/debug/${buildIdPath})
  elseif(DEBUG_FILE)
    file(COPY_FILE ${DEBUG_FILE} ${folder}/lib/${libraryName}.debug)
  endif()
  execute_process(COMMAND ${GDB} -batch -nx -iex "set debug-file-directory ${folder}/debug"
                          -ex "info line ${FUNCTION}" ${folder}/lib/${libraryName}
    OUTPUT_VARIABLE answer ERROR_VARIABLE answer COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "${lookup}: ${answer}")
  cmake_path(GET SOURCE FILENAME sourceName)
  if(NOT answer MATCHES "Line ([0-9]+) of \"[^\"]*${sourceName}\" starts at address [^ ]+ <${FUNCTION}\\(JNIEnv")
    set(problem "${lookup}: no source line")
  elseif(NOT CMAKE_MATCH_1 EQUAL definitionLine AND NOT CMAKE_MATCH_1 EQUAL bodyLine)
    set(problem "${lookup}: gdb places it at line ${CMAKE_MATCH_1}, the source at ${definitionLine}")
  endif()
  set(problems ${problems} ${problem} PARENT_SCOPE)
endfunction()

set(problems)
find_source_line(buildId)
find_source_line(debuglink)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${FUNCTION} from ${LIBRARY} and its debug file \"${DEBUG_FILE}\":\n  ${text}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "${FUNCTION} found at its source line from the stripped library and its debug file")
