# What makes two builds of one commit byte for byte the same, from any
# folder, at any time, on Linux and for Windows alike:
#   PELNAR_SOURCE_DATE_EPOCH  the one time stamp of a build: $SOURCE_DATE_EPOCH
#                             if set, else the last commit's time, else (a
#                             source tree outside git) the time of this
#                             project's top CMakeLists.txt
#   -ffile-prefix-map         no source or build folder in any object
#   pelnar_reproducible_jar(<add_jar target>... [MODULE_VERSION <version>])
#                             the jar's entries dated PELNAR_SOURCE_DATE_EPOCH;
#                             a modular jar's descriptor given the version
#   CPack                     given SOURCE_DATE_EPOCH (packaging's project
#                             config), which it uses for the archives' and
#                             the .debs' times
include_guard(GLOBAL)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(PELNAR_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE PELNAR_SOURCE_DATE_EPOCH
      RESULT_VARIABLE gitResult OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A new commit is a new time stamp: configure again after one.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE gitDirectory
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${gitDirectory}/logs/HEAD")
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${gitDirectory}/logs/HEAD)
    endif()
  endif()
  if(NOT Git_FOUND OR NOT gitResult EQUAL 0 OR NOT PELNAR_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${CMAKE_SOURCE_DIR}/CMakeLists.txt PELNAR_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
if(NOT PELNAR_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${PELNAR_SOURCE_DATE_EPOCH}")
endif()
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH in place of the clock.
set(savedEpoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${PELNAR_SOURCE_DATE_EPOCH})
string(TIMESTAMP PELNAR_SOURCE_DATE "%Y-%m-%dT%H:%M:%SZ" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${savedEpoch}")
message(STATUS "Source date of this build: ${PELNAR_SOURCE_DATE} (SOURCE_DATE_EPOCH=${PELNAR_SOURCE_DATE_EPOCH})")

# The build folder last: it usually lies inside the source folder, and the
# last matching map wins. C++ only: not for the Windows resource compiler.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
                    "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")

set(PELNAR_REPRODUCIBLE_JAR_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/scripts/reproducibleJar.cmake)
function(pelnar_reproducible_jar)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "MODULE_VERSION" "")
  foreach(target IN LISTS arg_UNPARSED_ARGUMENTS)
    get_target_property(jar ${target} JAR_FILE)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DJAR=${jar} -DJAR_TOOL=${Java_JAR_EXECUTABLE} -DDATE=${PELNAR_SOURCE_DATE}
              -DMODULE_VERSION=${arg_MODULE_VERSION}
              -DWORK=${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/reproducible
              -P ${PELNAR_REPRODUCIBLE_JAR_SCRIPT}
      VERBATIM)
  endforeach()
endfunction()
