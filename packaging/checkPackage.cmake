# Makes the archive (GENERATOR: TGZ or ZIP) with CPack and checks that it
# holds exactly FILES under its top directory TOP.
file(REMOVE ${ARCHIVE})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G ${GENERATOR} --config ${BUILD_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${BUILD_DIR} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ARCHIVE} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
set(found)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "/$")
    string(REGEX REPLACE "^${TOP}/" "" entry "${entry}")
    list(APPEND found ${entry})
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/expectFiles.cmake)
expect_files("package" "${found}" "${FILES}")
