# What the installer checks share: a wine prefix of their own, msiexec,
# the files and products it leaves. Included by each check script, which is
# given WINE, WINEBOOT, WINESERVER, WORK_DIR (its own folder), STAGED (the
# install components as staged for the MSI) and EXPECT_FILES (the
# expect_files() helper).
cmake_minimum_required(VERSION 3.25)
include(${EXPECT_FILES})

set(ENV{WINEPREFIX} ${WORK_DIR}/winePrefix)
set(ENV{WINEDEBUG} -all)
# No Mono or Gecko download prompt: nothing here needs them.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{WINEPATH})
set(installFolder "$ENV{WINEPREFIX}/drive_c/Program Files/pelnarZorvaAuth")
set(installFolderOnWindows "C:\\Program Files\\pelnarZorvaAuth")
set(uninstallKey "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")

# A new, empty prefix: nothing of an earlier run, nothing of another test.
function(fresh_wine_prefix)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  execute_process(COMMAND ${WINEBOOT} --init OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# msiexec(<what> <expected exit code> <msiexec arguments>...), silent.
function(msiexec what expected)
  execute_process(COMMAND ${WINE} msiexec ${ARGN} /qn RESULT_VARIABLE exitCode OUTPUT_QUIET ERROR_QUIET)
  if(NOT exitCode STREQUAL expected)
    message(FATAL_ERROR "${what}: msiexec ${ARGN} /qn exited with ${exitCode}, expected ${expected}")
  endif()
endfunction()

# The files under the install folder, relative to it.
function(installed_files result)
  set(found)
  if(EXISTS "${installFolder}")
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${installFolder}" "${installFolder}/*")
  endif()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# Fails unless the install folder holds exactly the files of the given
# install components, each byte for byte as the build installs it (as
# staged for the MSI: `cmake --install --component`, as CPack does).
function(expect_installed what)
  set(expected)
  foreach(component IN LISTS ARGN)
    set(tree ${STAGED}/${component})
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
    foreach(path IN LISTS files)
      list(APPEND expected ${path})
      set(stagedAs_${path} ${tree}/${path})
    endforeach()
  endforeach()
  installed_files(found)
  expect_files("${what}" "${found}" "${expected}")
  foreach(path IN LISTS expected)
    file(SHA256 "${installFolder}/${path}" installed)
    file(SHA256 ${stagedAs_${path}} staged)
    if(NOT installed STREQUAL staged)
      message(FATAL_ERROR "${what}: ${path} differs from the file the build installs")
    endif()
  endforeach()
endfunction()

# Fails unless nothing of ours is left: no file, no install folder, no
# product in the list of installed programs.
function(expect_nothing_left what)
  installed_files(found)
  if(found OR EXISTS "${installFolder}")
    message(FATAL_ERROR "${what}: left behind in ${installFolder}: ${found}")
  endif()
  installed_products(products)
  if(products)
    message(FATAL_ERROR "${what}: still installed: ${products}")
  endif()
endfunction()

# The installed programs named pelnarZorvaAuth, as <product code>=<version>
# from their Uninstall keys.
function(installed_products result)
  execute_process(COMMAND ${WINE} reg query ${uninstallKey} /s
    OUTPUT_VARIABLE listing ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\r" "" listing "${listing}")
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(products)
  set(key "")
  set(name "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^HKEY_[^\\\\]*\\\\.*\\\\Uninstall\\\\(.+)$")
      set(key ${CMAKE_MATCH_1})
      set(name "")
    elseif(line MATCHES "^ +DisplayName +REG_SZ +(.*)$")
      set(name "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ +DisplayVersion +REG_SZ +(.*)$" AND name STREQUAL "pelnarZorvaAuth")
      list(APPEND products "${key}=${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${result} ${products} PARENT_SCOPE)
endfunction()

function(expect_products what)
  installed_products(products)
  if(NOT products STREQUAL "${ARGN}")
    message(FATAL_ERROR "${what}: installed products ${products}, expected ${ARGN}")
  endif()
endfunction()

# Stops this prefix's wine server, so that the test leaves no process.
function(stop_wine)
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
endfunction()

# expect_loads(<what> <dll> "<case>|<expected output>|WINEPATH=<folders>"...):
# loads the DLL by its full path with LOADER (copied to a folder of its
# own: nothing of the build tree is beside it) under each case's PATH.
function(expect_loads what dll)
  set(folder ${WORK_DIR}/loader)
  file(MAKE_DIRECTORY ${folder})
  file(COPY ${LOADER} DESTINATION ${folder})
  cmake_path(GET LOADER FILENAME loaderName)
  set(faults "")
  foreach(case IN LISTS ARGN)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 expected)
    list(GET case 2 environment)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env ${environment} ${WINE} ${folder}/${loaderName} ${dll}
      WORKING_DIRECTORY ${folder}
      OUTPUT_VARIABLE output ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    message(STATUS "${name}: ${output}")
    if(NOT output STREQUAL expected)
      string(APPEND faults "\n  ${name}: expected '${expected}', got '${output}'")
    endif()
  endforeach()
  if(faults)
    message(FATAL_ERROR "${what}:${faults}")
  endif()
endfunction()

# Fails unless the product (its code as {XXXXXXXX-...}) is registered for
# the machine, where Windows Installer keeps per-machine products, and not
# for the user. Those keys name it by its packed code: the first three
# groups reversed, each byte of the last two with its hex digits swapped.
function(expect_per_machine what productCode)
  string(REGEX REPLACE "[{}-]" "" hex "${productCode}")
  set(packed "")
  foreach(group 0:8 8:4 12:4)
    string(REPLACE ":" ";" group ${group})
    list(GET group 0 start)
    list(GET group 1 length)
    math(EXPR last "${start} + ${length} - 1")
    foreach(at RANGE ${last} ${start} -1)
      string(SUBSTRING ${hex} ${at} 1 digit)
      string(APPEND packed ${digit})
    endforeach()
  endforeach()
  foreach(at RANGE 16 30 2)
    math(EXPR next "${at} + 1")
    string(SUBSTRING ${hex} ${next} 1 high)
    string(SUBSTRING ${hex} ${at} 1 low)
    string(APPEND packed ${high}${low})
  endforeach()
  foreach(scope "HKLM\\Software\\Classes\\Installer\\Products|0" "HKCU\\Software\\Microsoft\\Installer\\Products|1")
    string(REPLACE "|" ";" scope "${scope}")
    list(GET scope 0 key)
    list(GET scope 1 expected)
    execute_process(COMMAND ${WINE} reg query ${key}\\${packed} RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
    if(missing)
      set(missing 1)
    endif()
    if(NOT missing STREQUAL expected)
      message(FATAL_ERROR "${what}: ${productCode} is not installed for the machine alone (${key}\\${packed})")
    endif()
  endforeach()
endfunction()
