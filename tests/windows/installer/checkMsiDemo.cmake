# The demo feature, asked for on the command line (ADDLOCAL=ALL): exactly
# the bridge's and the demo's files, as the build installs them. The
# stand-ins in demo\ serve the bridge only when that folder is put on
# PATH: the bridge never finds them by itself. Uninstall removes it all.
#   cmake -DWINE=... -DWINEBOOT=... -DWINESERVER=... -DWORK_DIR=... -DSTAGED=...
#         -DEXPECT_FILES=... -DMSI=... "-DDOCUMENTED=<bridge and demo files>"
#         -DLOADER=<loadLibrary.exe> -P checkMsiDemo.cmake
include(${CMAKE_CURRENT_LIST_DIR}/wineInstall.cmake)

fresh_wine_prefix()
msiexec("install with the demo" 0 /i ${MSI} ADDLOCAL=ALL)
expect_installed("installed with the demo" bridge demo)
installed_files(found)
expect_files("installed with the demo, as documented" "${found}" "${DOCUMENTED}")

expect_loads("the installed DLL with the demo installed" "${installFolderOnWindows}\\pelnarZorvaAuth.dll"
  "demo folder not on PATH|not loaded: error 126|WINEPATH="
  "demo folder on PATH|loaded|WINEPATH=${installFolderOnWindows}\\demo")

msiexec("uninstall" 0 /x ${MSI})
expect_nothing_left("after uninstall")
stop_wine()
