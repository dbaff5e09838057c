# The installed shell launchers run only the installation they are in:
#  - installed under a path with spaces and glob characters, both work;
#  - started through a symbolic link to their bin folder, they run on the
#    tree the link leads to, not on the one around the link;
#  - with CDPATH naming a folder that holds a tree of planted libraries, the
#    demo still runs on its own installation and loads none of them;
#  - installed under a path holding ':', whose pieces would be search path
#    entries relative to the working folder, where planted libraries wait,
#    both refuse to run, as they do under a path ending in a newline;
#  - JAVA_OPTIONS reach java as written, never expanded against file names
#    in the working folder.
# A planted library leaves MARKER when loaded: it must never exist.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DJAVA=... -DPLANTED_LIBRARY=... -DCHECK_DEMO=... -DDEMO_PASSWORD=...
#         -DSTAND_IN_DIR=... -DDEMO_DATA_DIR=... -P checkLaunchers.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(marker ${WORK_DIR}/planted-library-loaded)
set(ENV{PELNAR_PLANTED_MARKER} ${marker})
set(ENV{JAVA} ${JAVA})
set(ENV{PELNAR_DEMO_PASSWORD} ${DEMO_PASSWORD})
set(ENV{LD_LIBRARY_PATH} "")
unset(ENV{CDPATH})
unset(ENV{JAVA_OPTIONS})

function(install_tree prefix)
  foreach(component jni java diagnose demo)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${component} --prefix ${prefix}
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endfunction()

# An installed tree whose every library is the planted one.
function(plant_tree prefix)
  install_tree("${prefix}")
  file(GLOB_RECURSE libraries "${prefix}/*.so")
  foreach(library IN LISTS libraries)
    file(REMOVE "${library}")
    file(COPY_FILE ${PLANTED_LIBRARY} "${library}")
  endforeach()
endfunction()

function(expect_no_marker case)
  if(EXISTS ${marker})
    message(FATAL_ERROR "${case}: a planted library was loaded")
  endif()
endfunction()

# run_diagnose(<case> <prefix> <expected exit> <expected output regex> [WORKING_DIRECTORY dir])
function(run_diagnose case prefix expectedExit expected)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "WORKING_DIRECTORY" "")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${WORK_DIR})
  endif()
  execute_process(COMMAND ${prefix}/bin/pelnarZorvaAuthDiagnose --init product=${prefix}/${DEMO_DATA_DIR}/demoProduct.txt
    WORKING_DIRECTORY ${arg_WORKING_DIRECTORY} RESULT_VARIABLE exitCode OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  expect_no_marker("${case}")
  if(NOT exitCode EQUAL expectedExit OR NOT "${output}${errors}" MATCHES "${expected}")
    message(FATAL_ERROR "${case}: expected exit ${expectedExit} and '${expected}', got ${exitCode}:\n${output}${errors}")
  endif()
endfunction()

set(initialised "\nLoaded: +yes\nJNIZorvaInit: +status 0\n")
set(standIns 5)  # the diagnosis' status for the demo's stand-ins in the product's place

# Spaces and glob characters in the path, with CDPATH pointing elsewhere:
# the demo, started by a path relative to its prefix, runs on its own tree.
set(prefix "${WORK_DIR}/in stall [a]*?")
install_tree("${prefix}")
set(cdPath ${WORK_DIR}/cdPath)
file(MAKE_DIRECTORY ${cdPath}/bin)
plant_tree(${cdPath})
plant_tree("${cdPath}\n${cdPath}")  # where a cd that prints its CDPATH find leads
set(ENV{LD_LIBRARY_PATH} "${prefix}/${STAND_IN_DIR}")
run_diagnose("installed under '${prefix}'" "${prefix}" ${standIns} "${initialised}")
set(ENV{LD_LIBRARY_PATH} "")
set(COMMAND ${CMAKE_COMMAND} -E chdir "${prefix}" ${CMAKE_COMMAND} -E env CDPATH=${cdPath} bin/pelnarZorvaAuthDemo)
include(${CHECK_DEMO})
expect_no_marker("the demo with CDPATH=${cdPath}")

# Started through a symbolic link to the bin folder, from a planted tree.
set(linked ${WORK_DIR}/linked)
plant_tree(${linked})
file(REMOVE_RECURSE ${linked}/bin)
file(CREATE_LINK "${prefix}/bin" ${linked}/bin SYMBOLIC)
set(ENV{LD_LIBRARY_PATH} "${prefix}/${STAND_IN_DIR}")
run_diagnose("started as ${linked}/bin/pelnarZorvaAuthDiagnose" ${linked} ${standIns} "${initialised}")
set(ENV{LD_LIBRARY_PATH} "")

# A ':' in the path: planted trees wait where its pieces lead from the
# working folder.
set(colonPrefix "${WORK_DIR}/co:lon")
install_tree("${colonPrefix}")
set(working ${WORK_DIR}/working)
plant_tree(${working}/lon)
set(refused "refusing to run from a folder whose path holds ':' or a newline: ")
run_diagnose("the diagnosis under '${colonPrefix}'" "${colonPrefix}" 2 "${refused}" WORKING_DIRECTORY ${working})
execute_process(COMMAND ${colonPrefix}/bin/pelnarZorvaAuthDemo WORKING_DIRECTORY ${working}
  RESULT_VARIABLE exitCode OUTPUT_VARIABLE output ERROR_VARIABLE errors)
expect_no_marker("the demo under '${colonPrefix}'")
if(NOT exitCode EQUAL 2 OR NOT errors MATCHES "^pelnarZorvaAuthDemo: ${refused}")
  message(FATAL_ERROR "the demo under '${colonPrefix}': exit ${exitCode}\n${output}${errors}")
endif()
# A path ending in a newline, which a command substitution would drop,
# leading to a planted tree.
set(newlinePrefix "${WORK_DIR}/newline\n")
install_tree("${newlinePrefix}")
plant_tree(${WORK_DIR}/newline)
run_diagnose("the diagnosis under a path ending in a newline" "${newlinePrefix}" 2 "${refused}")

# JAVA_OPTIONS as a glob that a file of the working folder would match.
file(WRITE "${working}/-Xlog:gc:file=link" "")
set(ENV{JAVA_OPTIONS} "-Xlog:gc*")
set(ENV{LD_LIBRARY_PATH} "${prefix}/${STAND_IN_DIR}")
run_diagnose("JAVA_OPTIONS=-Xlog:gc*" "${prefix}" ${standIns} "\\[gc[^\n]*\n.*${initialised}" WORKING_DIRECTORY ${working})
if(EXISTS ${working}/link)
  message(FATAL_ERROR "JAVA_OPTIONS=-Xlog:gc* was expanded against the working folder's file names")
endif()
