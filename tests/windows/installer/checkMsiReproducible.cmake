# The MSI is the same from build to build but for its summary information:
# two MSIs made from the same components, their files of different times
# as after a rebuild, hold the same tables and streams (the cabinet
# included). wixl writes a new package code (a random revision number)
# and the time of the build into the summary information, which therefore
# differs; nothing else may.
#   cmake -DWORK_DIR=... -DSTAGED=... -DVERSION=... -DBUILD_MSI=<buildMsi.cmake> -DWIXL=...
#         -DMSIDUMP=... -P checkMsiReproducible.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
set(ENV{SOURCE_DATE_EPOCH} 1700000000)

# Each build's copies of the components with file times of their own.
set(firstTime 1600000000)
set(secondTime 1650000000)
foreach(build first second)
  set(staged ${WORK_DIR}/${build}/staged)
  file(COPY ${STAGED}/bridge ${STAGED}/demo DESTINATION ${staged})
  file(GLOB_RECURSE files ${staged}/*)
  execute_process(COMMAND touch -d @${${build}Time} ${files} COMMAND_ERROR_IS_FATAL ANY)
  set(msi ${WORK_DIR}/${build}/pelnarZorvaAuth-${VERSION}-x64.msi)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSTAGED=${staged} -DWORK_DIR=${WORK_DIR}/${build} -DVERSION=${VERSION}
            -DOUTPUT=${msi} -DWIXL=${WIXL} -DDEMO=ON -P ${BUILD_MSI}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  set(dump ${WORK_DIR}/${build}/dump)
  file(MAKE_DIRECTORY ${dump})
  execute_process(COMMAND ${MSIDUMP} --directory ${dump} --tables --streams ${msi}
    OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE contents RELATIVE ${dump} ${dump}/*)
  # The table and the stream (named with a leading \005) of the summary.
  list(FILTER contents EXCLUDE REGEX "^(_SummaryInformation.idt|_Streams/.SummaryInformation)$")
  list(SORT contents)
  set(${build}Contents ${contents})
endforeach()

if(NOT firstContents STREQUAL secondContents)
  message(FATAL_ERROR "the two MSIs hold different tables or streams:\n  ${firstContents}\n  ${secondContents}")
endif()
if(NOT "File.idt" IN_LIST firstContents OR NOT "_Streams/cab1.cab" IN_LIST firstContents)
  message(FATAL_ERROR "msidump gave no file table or cabinet: ${firstContents}")
endif()
set(faults "")
foreach(item IN LISTS firstContents)
  file(SHA256 ${WORK_DIR}/first/dump/${item} first)
  file(SHA256 ${WORK_DIR}/second/dump/${item} second)
  if(NOT first STREQUAL second)
    string(APPEND faults "\n  ${item}")
  endif()
endforeach()
# In the summary, only the package code (9), the time created (12) and
# the time last saved (13) may differ.
foreach(build first second)
  file(STRINGS ${WORK_DIR}/${build}/dump/_SummaryInformation.idt lines)
  list(FILTER lines EXCLUDE REGEX "^(9|12|13)\t")
  set(${build}Summary "${lines}")
endforeach()
if(NOT firstSummary STREQUAL secondSummary)
  string(APPEND faults "\n  the summary information beyond its package code and times")
endif()
if(faults)
  message(FATAL_ERROR "differs from one build of the MSI to the next:${faults}")
endif()
