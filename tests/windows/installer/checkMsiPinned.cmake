# The MSI installed in a fresh wine prefix, the product's DLLs (the
# stand-ins) in a folder on PATH, and a kemloSess90x64.dll planted in the
# working folder whose DllMain writes a marker. The installed DLL loaded by
# its full path, as a JVM loads it:
#   unpinned, its import of the session library is bound to the planted DLL,
#   which runs: the working folder comes before PATH;
#   pinned (the product's DLLs first, by their full paths from their folder,
#   as the Java side loads them with pelnarZorvaAuth.productDir), both
#   imports are bound to the product's DLLs, the planted one never runs, and
#   a whole session through the fake JNIEnv works.
#   cmake -DWINE=... -DWINEBOOT=... -DWINESERVER=... -DWORK_DIR=... -DSTAGED=... -DEXPECT_FILES=... -DMSI=...
#         -DBOUND_MODULES=<boundModules.exe> -DHARNESS=<realBridgeTests.exe> -DPLANTED=<planted DLL>
#         "-DSTAND_INS=<stand-in DLLs>" -P checkMsiPinned.cmake
include(${CMAKE_CURRENT_LIST_DIR}/wineInstall.cmake)

fresh_wine_prefix()
msiexec("install" 0 /i ${MSI})

# Each program, the product and the working folder in folders of their own.
set(work ${WORK_DIR}/work)
set(product ${WORK_DIR}/product)
file(MAKE_DIRECTORY ${WORK_DIR}/programs ${product} ${work})
file(COPY ${BOUND_MODULES} ${HARNESS} DESTINATION ${WORK_DIR}/programs)
file(COPY ${STAND_INS} DESTINATION ${product})
file(COPY ${PLANTED} DESTINATION ${work})
cmake_path(GET BOUND_MODULES FILENAME boundModulesName)
cmake_path(GET HARNESS FILENAME harnessName)
set(marker ${WORK_DIR}/planted-library-ran)
set(installedDll "${installFolderOnWindows}\\pelnarZorvaAuth.dll")
set(environment WINEPATH=Z:${product} PELNAR_PLANT_MARKER=Z:${marker})
# wine names the files of Unix folders with drive Z: and backslashes.
string(REPLACE "/" "\\" productOnWindows "Z:${product}")
string(REPLACE "/" "\\" workOnWindows "Z:${work}")

function(run what)
  file(REMOVE ${marker})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${ARGN}
    WORKING_DIRECTORY ${work} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE "\r" "" output "${output}")
  message(STATUS "${what}:\n${output}")
  set(failed "${failed}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
endfunction()
set(faults "")

run("unpinned" ${WINE} ${WORK_DIR}/programs/${boundModulesName} ${installedDll})
if(failed OR NOT output STREQUAL "kemloSess90x64.dll: ${workOnWindows}\\kemloSess90x64.dll\nkemloAcl90x64.dll: ${productOnWindows}\\kemloAcl90x64.dll\n")
  string(APPEND faults "\n  unpinned, the planted DLL was not the one bound (the fixture shows nothing):\n${output}${errors}")
endif()
if(NOT EXISTS ${marker})
  string(APPEND faults "\n  unpinned, the planted DLL did not run (the fixture shows nothing)")
endif()

run("pinned" ${WINE} ${WORK_DIR}/programs/${boundModulesName} --product ${productOnWindows} ${installedDll})
if(failed OR NOT output STREQUAL "kemloSess90x64.dll: ${productOnWindows}\\kemloSess90x64.dll\nkemloAcl90x64.dll: ${productOnWindows}\\kemloAcl90x64.dll\n")
  string(APPEND faults "\n  pinned, the imports were not bound to the product's DLLs:\n${output}${errors}")
endif()
if(EXISTS ${marker})
  string(APPEND faults "\n  pinned, the planted DLL ran")
endif()

list(APPEND environment PELNAR_PRODUCT_DIR=${productOnWindows} PELNAR_BRIDGE_DLL=${installedDll})
run("pinned, a session through the fake JNIEnv" ${WINE} ${WORK_DIR}/programs/${harnessName}
  --gtest_filter=DemoProductOnWindows.WholeSessionThroughTheDll)
if(failed OR NOT output MATCHES "\\[  PASSED  \\] 1 test")
  string(APPEND faults "\n  pinned, the session through the installed DLL failed:\n${output}${errors}")
endif()
if(EXISTS ${marker})
  string(APPEND faults "\n  pinned, the planted DLL ran in the session")
endif()

msiexec("uninstall" 0 /x ${MSI})
stop_wine()
if(faults)
  message(FATAL_ERROR "the installed DLL with a DLL planted in the working folder:${faults}")
endif()
