# A silent install of the MSI without options, into a fresh wine prefix:
# for the machine, exactly the bridge's files, where the documentation
# says, as the build installs them, and none of the demo. The installed DLL loads from the
# install folder only with the product's DLLs (the stand-ins) on PATH (not
# beside it), and then answers a call through the fake JNIEnv. Uninstall
# removes it all.
#   cmake -DWINE=... -DWINEBOOT=... -DWINESERVER=... -DWORK_DIR=... -DSTAGED=...
#         -DEXPECT_FILES=... -DMSI=... -DPRODUCT_CODE={...} "-DDOCUMENTED=<bridge files>"
#         -DLOADER=<loadLibrary.exe> -DHARNESS=<realBridgeTests.exe> "-DSTAND_INS=<stand-in DLLs>"
#         -P checkMsiInstall.cmake
include(${CMAKE_CURRENT_LIST_DIR}/wineInstall.cmake)

fresh_wine_prefix()
msiexec("install" 0 /i ${MSI})
expect_per_machine("installed" ${PRODUCT_CODE})
expect_installed("installed without the demo" bridge)
installed_files(found)
expect_files("installed, as documented" "${found}" "${DOCUMENTED}")

# The harness and the stand-ins each in a folder of their own: nothing of
# the build tree is beside them.
file(MAKE_DIRECTORY ${WORK_DIR}/harness ${WORK_DIR}/stand-in)
file(COPY ${HARNESS} DESTINATION ${WORK_DIR}/harness)
file(COPY ${STAND_INS} DESTINATION ${WORK_DIR}/stand-in)
cmake_path(GET HARNESS FILENAME harnessName)
set(installedDll "${installFolderOnWindows}\\pelnarZorvaAuth.dll")
set(onPath WINEPATH=Z:${WORK_DIR}/stand-in)
expect_loads("the installed DLL" ${installedDll}
  "without the product's DLLs|not loaded: error 126|WINEPATH="
  "with the product's DLLs on PATH|loaded|${onPath}")
# The folder of a DLL loaded by its full path is not searched for its
# imports: the product's DLLs copied beside it do not make it load.
file(COPY ${STAND_INS} DESTINATION "${installFolder}")
expect_loads("the installed DLL, the product's DLLs beside it" ${installedDll}
  "the product's DLLs in the install folder, not on PATH|not loaded: error 126|WINEPATH=")
foreach(standIn IN LISTS STAND_INS)
  cmake_path(GET standIn FILENAME name)
  file(REMOVE "${installFolder}/${name}")
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${onPath} PELNAR_BRIDGE_DLL=${installedDll}
          ${WINE} ${WORK_DIR}/harness/${harnessName} --gtest_filter=Table/JNIGetVersion.Row/DeliversTheVersionOnceWithoutTouchingStrings
  WORKING_DIRECTORY ${WORK_DIR}/harness
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed OR NOT output MATCHES "\\[  PASSED  \\] 1 test")
  message(FATAL_ERROR "the installed DLL through the fake JNIEnv:\n${output}${errors}")
endif()

msiexec("uninstall" 0 /x ${MSI})
expect_nothing_left("after uninstall")
stop_wine()
