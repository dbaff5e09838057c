# The .cmd launchers as installed, run by wine's cmd with JAVA standing in
# for java.exe (a program that prints its arguments): each must hand java
# exactly the command line it means, paths of the install folder included.
#   cmake -DWINE=... -DBUILD_DIR=... -DPRINT_ARGUMENTS=... -DWORK_DIR=... -P checkLaunchers.cmake
file(REMOVE_RECURSE ${WORK_DIR})
foreach(component bridge demo)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${component} --prefix ${WORK_DIR}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# wine maps the host's root to drive Z:.
string(REPLACE "/" "\\" folder "Z:${WORK_DIR}")
string(REPLACE "/" "\\" java "Z:${PRINT_ARGUMENTS}")
set(module com.brivane.kalmora.pelnarzorvaauth)

# check_launcher(<launcher, relative to the install folder> <arguments> EXPECT <argument java gets...>)
function(check_launcher launcher arguments)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXPECT")
  string(REPLACE "/" "\\" path "${folder}/${launcher}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env JAVA=${java} ${WINE} cmd /c "${path}" ${arguments}
    RESULT_VARIABLE exitCode OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE "\r" "" output "${output}")
  set(expected "")
  foreach(argument IN LISTS arg_EXPECT)
    string(APPEND expected "[${argument}]\n")
  endforeach()
  if(NOT exitCode EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "${launcher} ${arguments}: exit ${exitCode}, java was given\n${output}${errors}\nnot\n${expected}")
  endif()
endfunction()

check_launcher(pelnarZorvaAuthDiagnose.cmd "--init;product=C:\\a b\\p.txt" EXPECT
  --enable-native-access=${module} "-Djava.library.path=${folder}" --module-path "${folder}\\pelnarZorvaAuth.jar"
  --module ${module}/com.brivane.kalmora.Ostrevo.Base.User.diagnose.Diagnose --init "product=C:\\a b\\p.txt")
check_launcher(demo/pelnarZorvaAuthDemo.cmd "--password;x" EXPECT
  --enable-native-access=${module} "-Djava.library.path=${folder}\\demo\\.." --module-path
  "${folder}\\demo\\..\\pelnarZorvaAuth.jar" --add-modules ${module} -cp "${folder}\\demo\\pelnarZorvaAuthDemo.jar"
  com.brivane.kalmora.example.LoginDemo --init "product=${folder}\\demo\\demoProduct.txt" --password x)
