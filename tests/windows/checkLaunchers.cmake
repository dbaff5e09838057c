# The .cmd launchers as installed, run by wine's cmd with a program that
# prints its arguments standing in for java.exe: each must hand java
# exactly the command line it means, paths of the install folder included,
# and take java.exe from JAVA, else JAVA_HOME, else a folder on PATH, never
# from the working folder, where a planted java.exe, java.cmd or java.bat
# would leave a marker. At a drive root, the install folder stays the root.
#   cmake -DWINE=... -DBUILD_DIR=... -DPRINT_ARGUMENTS=... -DPLANTED_PROGRAM=... -DWORK_DIR=... -P checkLaunchers.cmake
# (with WINEPREFIX set: drive P: is mapped to a folder of WORK_DIR there).
file(REMOVE_RECURSE ${WORK_DIR})
set(install ${WORK_DIR}/install)
set(rootInstall ${WORK_DIR}/driveRoot)
foreach(prefix ${install} ${rootInstall})
  foreach(component bridge demo)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${component} --prefix ${prefix}
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endforeach()
set(rootDrive $ENV{WINEPREFIX}/dosdevices/p:)
file(REMOVE ${rootDrive})
file(CREATE_LINK ${rootInstall} ${rootDrive} SYMBOLIC)

# The honest java.exe, in a JDK's layout; a planted one on PATH; the
# working folder, where each plant is put in turn.
file(MAKE_DIRECTORY ${WORK_DIR}/jdk/bin ${WORK_DIR}/plantedOnPath)
file(COPY_FILE ${PRINT_ARGUMENTS} ${WORK_DIR}/jdk/bin/java.exe)
file(COPY_FILE ${PLANTED_PROGRAM} ${WORK_DIR}/plantedOnPath/java.exe)
set(working ${WORK_DIR}/working)
file(MAKE_DIRECTORY ${working})
set(marker ${working}/planted-ran)
file(WRITE ${WORK_DIR}/plants/java.cmd "@echo off\r\ntype nul > planted-ran\r\nexit /b 3\r\n")
file(WRITE ${WORK_DIR}/plants/java.bat "@echo off\r\ntype nul > planted-ran\r\nexit /b 3\r\n")
file(COPY_FILE ${PLANTED_PROGRAM} ${WORK_DIR}/plants/java.exe)

# wine maps the host's root to drive Z:.
function(windows_path variable path)
  string(REPLACE "/" "\\" path "Z:${path}")
  set(${variable} "${path}" PARENT_SCOPE)
endfunction()
windows_path(folder ${install})
windows_path(jdk ${WORK_DIR}/jdk)
windows_path(plantedOnPath ${WORK_DIR}/plantedOnPath)
windows_path(java ${PRINT_ARGUMENTS})
set(module com.brivane.kalmora.pelnarzorvaauth)

# check_launcher(<launcher, a Windows path> <arguments> [PLANT <file>] ENV <variable=value...>
#                EXPECT <argument java gets...>)
# Runs in the working folder holding only PLANT; JAVA and JAVA_HOME are unset
# unless ENV sets them.
function(check_launcher launcher arguments)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PLANT" "ENV;EXPECT")
  file(GLOB leftOver ${working}/*)
  if(leftOver)
    file(REMOVE ${leftOver})
  endif()
  if(arg_PLANT)
    file(COPY ${WORK_DIR}/plants/${arg_PLANT} DESTINATION ${working})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=JAVA --unset=JAVA_HOME ${arg_ENV}
                          ${WINE} cmd /c "${launcher}" ${arguments}
    WORKING_DIRECTORY ${working} RESULT_VARIABLE exitCode OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE "\r" "" output "${output}")
  set(expected "")
  foreach(argument IN LISTS arg_EXPECT)
    string(APPEND expected "[${argument}]\n")
  endforeach()
  set(case "${launcher} ${arguments} (${arg_ENV}; planted: ${arg_PLANT})")
  if(EXISTS ${marker})
    message(FATAL_ERROR "${case}: the planted java ran")
  endif()
  if(NOT exitCode EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "${case}: exit ${exitCode}, java was given\n${output}${errors}\nnot\n${expected}")
  endif()
endfunction()

# What each launcher gives java, installed in folder (a Windows path).
function(diagnose_command variable folder)
  set(${variable} --enable-native-access=${module} "-Djava.library.path=${folder}\\."
    "-DpelnarZorvaAuth.diagnose.launcherAdded=--enable-native-access=${module} -Djava.library.path=${folder}\\."
    --module-path
    "${folder}\\pelnarZorvaAuth.jar" --module ${module}/com.brivane.kalmora.Ostrevo.Base.User.diagnose.Diagnose
    PARENT_SCOPE)
endfunction()
function(demo_command variable folder)
  set(${variable} --enable-native-access=${module} "-Djava.library.path=${folder}\\demo\\.." --module-path
    "${folder}\\demo\\..\\pelnarZorvaAuth.jar" --add-modules ${module} -cp "${folder}\\demo\\pelnarZorvaAuthDemo.jar"
    com.brivane.kalmora.example.LoginDemo --init "product=${folder}\\demo\\demoProduct.txt" PARENT_SCOPE)
endfunction()
diagnose_command(diagnose ${folder})
demo_command(demo ${folder})
set(diagnoseLauncher "${folder}\\pelnarZorvaAuthDiagnose.cmd")
set(demoLauncher "${folder}\\demo\\pelnarZorvaAuthDemo.cmd")

# java.exe from JAVA; from JAVA_HOME, over one on PATH; from PATH, each
# plant in turn in the working folder.
set(fromJava JAVA=${java})
set(fromJavaHome JAVA_HOME=${jdk} WINEPATH=${plantedOnPath})
set(fromPath WINEPATH=${jdk}\\bin)
set(sources fromJava fromJavaHome fromPath fromPath fromPath)
set(plants "" java.exe java.exe java.cmd java.bat)
foreach(source plant IN ZIP_LISTS sources plants)
  check_launcher(${diagnoseLauncher} "--init;product=C:\\a b\\p.txt" PLANT "${plant}" ENV ${${source}} EXPECT
    ${diagnose} --init "product=C:\\a b\\p.txt")
  check_launcher(${demoLauncher} "--user;x" PLANT "${plant}" ENV ${${source}} EXPECT ${demo} --user x)
endforeach()

# Installed at the root of drive P:.
diagnose_command(diagnose P:)
demo_command(demo P:)
check_launcher(P:\\pelnarZorvaAuthDiagnose.cmd --help ENV ${fromPath} EXPECT ${diagnose} --help)
check_launcher(P:\\demo\\pelnarZorvaAuthDemo.cmd --help ENV ${fromPath} EXPECT ${demo} --help)
file(REMOVE ${rootDrive})
