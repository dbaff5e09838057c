# Makes the packages of one CPack generator (GENERATOR) afresh, for the
# checks of them that follow: cmake -DBUILD_DIR=... -DGENERATOR=... -DPACKAGES=<files> -P makePackages.cmake
file(REMOVE ${PACKAGES})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G ${GENERATOR} --config ${BUILD_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${BUILD_DIR} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(package IN LISTS PACKAGES)
  if(NOT EXISTS ${package})
    message(FATAL_ERROR "CPack made no ${package}")
  endif()
endforeach()
