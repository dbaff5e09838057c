# The MSI installed in a fresh wine prefix, the product's DLLs (the
# stand-ins) in a folder on PATH, and a kemloSess90x64.dll planted in the
# working folder whose DllMain writes a marker. The installed DLL loaded by
# its full path, as a JVM loads it:
#   unpinned, its import of the session library is bound to the planted DLL,
#   which runs: the working folder comes before PATH; and the diagnosis'
#   Windows search, run in this host's JVM over the same folders (wine's
#   PATH and Windows folder as Unix paths of the prefix, the programs'
#   folder for java.exe's), names the file wine bound for each product DLL
#   and exits with the findings status, 4;
#   pinned (the product's DLLs first, by their full paths from their folder,
#   as the Java side loads them with pelnarZorvaAuth.productDir), both
#   imports are bound to the product's DLLs, the planted one never runs, and
#   a whole session through the fake JNIEnv works;
#   pinned in the order the Java side computes, with the product's folder
#   not on PATH and the DLL they import planted in the working folder, the
#   same.
#   cmake -DWINE=... -DWINEBOOT=... -DWINESERVER=... -DWORK_DIR=... -DSTAGED=... -DEXPECT_FILES=... -DMSI=...
#         -DBOUND_MODULES=<boundModules.exe> -DHARNESS=<realBridgeTests.exe> -DPLANTED=<planted DLL>
#         "-DSTAND_INS=<stand-in DLLs>" -DJAVA=<host java> -DDIAGNOSIS_CLASS_PATH=<jars>
#         -DLOAD_ORDER_CLASS_PATH=<jars> -P checkMsiPinned.cmake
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
set(unpinnedBound "\n${output}")

# A Windows path of this prefix as the host names it: a drive is a link in
# the prefix's dosdevices folder.
function(unix_path result windowsPath)
  if(windowsPath MATCHES "^([A-Za-z]):(.*)$")
    string(TOLOWER "${CMAKE_MATCH_1}" drive)
    string(REPLACE "\\" "/" rest "${CMAKE_MATCH_2}")
    file(REAL_PATH "$ENV{WINEPREFIX}/dosdevices/${drive}:" root)
    string(REGEX REPLACE "^/+" "" rest "${rest}")
    string(REGEX REPLACE "/+$" "" root "${root}")
    set(windowsPath "${root}/${rest}")
    string(REGEX REPLACE "/+$" "" windowsPath "${windowsPath}")
  endif()
  set(${result} "${windowsPath}" PARENT_SCOPE)
endfunction()

# wine's own PATH and Windows folder in this environment, from the working folder.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${WINE} cmd /c "echo %SystemRoot%^|%PATH%"
  WORKING_DIRECTORY ${work} OUTPUT_VARIABLE told ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "[\r\n]+$" "" told "${told}")
string(FIND "${told}" "|" bar)
string(SUBSTRING "${told}" 0 ${bar} systemRoot)
math(EXPR bar "${bar} + 1")
string(SUBSTRING "${told}" ${bar} -1 winePath)
unix_path(systemRoot "${systemRoot}")
set(pathOnHost "")
foreach(entry IN LISTS winePath)
  unix_path(entry "${entry}")
  list(APPEND pathOnHost "${entry}")
endforeach()
# System32, System, then the Windows folder itself.
set(systemFolders --system-folder ${systemRoot}/system32 --system-folder ${systemRoot}/system
  --system-folder ${systemRoot})
execute_process(COMMAND ${JAVA} -cp ${DIAGNOSIS_CLASS_PATH}
    com.brivane.kalmora.Ostrevo.Base.User.diagnose.WindowsLayoutDiagnosis
    --java-exe-folder ${WORK_DIR}/programs ${systemFolders} --working-folder ${work} --path "${pathOnHost}"
    "${installFolder}/pelnarZorvaAuth.dll"
  RESULT_VARIABLE diagnosed OUTPUT_VARIABLE diagnosis ERROR_VARIABLE errors)
message(STATUS "the diagnosis, unpinned (exit ${diagnosed}):\n${diagnosis}${errors}")
foreach(dll kemloSess90x64.dll kemloAcl90x64.dll)
  string(REGEX MATCH "\n${dll}: ([^\n]*)" bound "${unpinnedBound}")
  unix_path(bound "${CMAKE_MATCH_1}")
  string(REGEX MATCH "\n  ${dll}: ([^\n]*) \\(([^)\n]*)\\)\n" named "${diagnosis}")
  if(NOT named OR NOT CMAKE_MATCH_1 STREQUAL bound)
    string(APPEND faults "\n  unpinned, the diagnosis names '${CMAKE_MATCH_1}' for ${dll}; wine bound ${bound}")
  endif()
endforeach()
if(NOT diagnosis MATCHES "\n  kemloSess90x64\\.dll: ${work}/kemloSess90x64\\.dll \\(working folder\\)\n    shadows ${product}/kemloSess90x64\\.dll \\(PATH\\)\n")
  string(APPEND faults "\n  unpinned, the diagnosis does not name the planted DLL as the one that loads, before PATH's")
endif()
if(NOT diagnosis MATCHES "\n  - kemloSess90x64\\.dll is taken from the working folder entry ")
  string(APPEND faults "\n  unpinned, the diagnosis raises no finding for the working folder")
endif()
if(NOT diagnosed STREQUAL "4")
  string(APPEND faults "\n  unpinned, the diagnosis exits with ${diagnosed}, not the findings status 4")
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

# The product's DLLs import a third DLL of their folder (the stand-ins' script
# DLL), with the folder not on PATH and a plant of that DLL in the working
# folder. In the order the Java side computes (this host's JVM reading the
# DLLs' import tables: what a DLL imports first) the plant never runs and a
# session works; the two DLLs alone, the loader takes the plant.
execute_process(COMMAND ${JAVA} -cp ${LOAD_ORDER_CLASS_PATH}
    com.brivane.kalmora.Ostrevo.Base.User.loading.WindowsLoadOrder ${product}
  RESULT_VARIABLE orderFailed OUTPUT_VARIABLE order ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
if(orderFailed OR NOT order MATCHES "^kemloStandInScript\\.dll,")
  string(APPEND faults "\n  the pin's order of the product's DLLs does not load what they import first: ${order}${errors}")
endif()
file(COPY_FILE ${PLANTED} ${work}/kemloStandInScript.dll)
set(environment PELNAR_PLANT_MARKER=Z:${marker})
run("the two DLLs alone, their folder not on PATH" ${CMAKE_COMMAND} -E env
  PELNAR_PRODUCT_ORDER=kemloSess90x64.dll,kemloAcl90x64.dll
  ${WINE} ${WORK_DIR}/programs/${boundModulesName} --product ${productOnWindows} ${installedDll})
if(NOT EXISTS ${marker})
  string(APPEND faults "\n  the two DLLs alone, the planted script DLL did not run (the fixture shows nothing):\n${output}${errors}")
endif()
list(APPEND environment PELNAR_PRODUCT_ORDER=${order})
run("pinned in the pin's order, their folder not on PATH" ${WINE} ${WORK_DIR}/programs/${boundModulesName}
  --product ${productOnWindows} ${installedDll})
if(failed OR NOT output STREQUAL "kemloSess90x64.dll: ${productOnWindows}\\kemloSess90x64.dll\nkemloAcl90x64.dll: ${productOnWindows}\\kemloAcl90x64.dll\n")
  string(APPEND faults "\n  pinned in the pin's order, the imports were not bound to the product's DLLs:\n${output}${errors}")
endif()
if(EXISTS ${marker})
  string(APPEND faults "\n  pinned in the pin's order, the planted script DLL ran")
endif()
# The harness imports the script DLL itself (its control of the stand-ins):
# its own copy beside it, which the loader takes for it before the working
# folder's.
file(COPY ${product}/kemloStandInScript.dll DESTINATION ${WORK_DIR}/programs)
list(APPEND environment PELNAR_PRODUCT_DIR=${productOnWindows} PELNAR_BRIDGE_DLL=${installedDll})
run("pinned in the pin's order, a session through the fake JNIEnv" ${WINE} ${WORK_DIR}/programs/${harnessName}
  --gtest_filter=DemoProductOnWindows.WholeSessionThroughTheDll)
if(failed OR NOT output MATCHES "\\[  PASSED  \\] 1 test")
  string(APPEND faults "\n  pinned in the pin's order, the session failed:\n${output}${errors}")
endif()
if(EXISTS ${marker})
  string(APPEND faults "\n  pinned in the pin's order, a planted DLL ran")
endif()

msiexec("uninstall" 0 /x ${MSI})
stop_wine()
if(faults)
  message(FATAL_ERROR "the installed DLL with a DLL planted in the working folder:${faults}")
endif()
