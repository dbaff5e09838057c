# Builds the shipped DLLs twice from one source tree, as the release build
# does (no tests), in two folders of different names and lengths, one after
# the other, and checks that each DLL and its debug file is the same byte
# for byte in both.
#   cmake -DSOURCE_DIR=... -DWORK=<scratch folder> -DGENERATOR=<CMake generator>
#         "-DCONFIGURE_ARGS=<-D...>" "-DFILES=<paths in a build folder>" [-DJOBS=2]
#         -P checkReproducibleDlls.cmake
if(NOT JOBS)
  set(JOBS 2)
endif()
# Unsigned: a signature would carry its own time.
unset(ENV{PELNAR_SIGN_CERTIFICATE})
unset(ENV{PELNAR_SIGN_KEY})
file(REMOVE_RECURSE ${WORK})
set(folders ${WORK}/first ${WORK}/second-build-elsewhere)
foreach(folder IN LISTS folders)
  message(STATUS "building the DLLs in ${folder}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${folder} -G ${GENERATOR} ${CONFIGURE_ARGS}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${folder} --parallel ${JOBS}
      --target pelnarZorvaAuth kemloSess90x64 kemloAcl90x64 kemloStandInScript
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()

list(GET folders 0 first)
list(GET folders 1 second)
set(differing)
foreach(file IN LISTS FILES)
  foreach(built ${file} ${file}.debug)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first}/${built} ${second}/${built}
      RESULT_VARIABLE different)
    if(different)
      list(APPEND differing ${built})
      message(STATUS "${built}: DIFFERENT")
    else()
      message(STATUS "${built}: the same")
    endif()
  endforeach()
endforeach()
if(differing)
  list(JOIN differing "\n  " text)
  message(FATAL_ERROR "not reproducible, these differ between ${first} and ${second}:\n  ${text}")
endif()
file(REMOVE_RECURSE ${WORK})
