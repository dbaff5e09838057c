# How the bridge loads in a JVM, by what the system's loader can find.
# Each case is a folder of client libraries on LD_LIBRARY_PATH and what
# LoadBridge must print:
#   cmake -DJAVA=... -DBRIDGE_DIR=... -DBRIDGE_JAR=... -DLOAD_BRIDGE=LoadBridge.java
#         -DSTAND_IN_DIR=... -DDEMO_DIR=... -DINCOMPLETE_ACL=... -DWORK_DIR=... -P checkBridgeLoading.cmake
# (STAND_IN_DIR: the tests' double; DEMO_DIR: the demo's libraries)
set(faults "")

# load_case(<name> <expected output regex> <libraries for the folder...>)
function(load_case name expected)
  set(dir ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(library IN LISTS ARGN)
    file(COPY ${library} DESTINATION ${dir})
  endforeach()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${dir}
            ${JAVA} -Djava.library.path=${BRIDGE_DIR} -cp ${BRIDGE_JAR} ${LOAD_BRIDGE} ${INIT}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE exitCode)
  message(STATUS "${name} (exit ${exitCode}):\n${output}${errors}")
  if(NOT exitCode EQUAL 0 OR NOT output MATCHES "${expected}")
    set(faults "${faults}\n  ${name}: expected '${expected}', exit ${exitCode}:\n${output}${errors}" PARENT_SCOPE)
  endif()
endfunction()

set(session ${STAND_IN_DIR}/libkemloSess90x64.so)
set(acl ${STAND_IN_DIR}/libkemloAcl90x64.so)
set(script ${STAND_IN_DIR}/libkemloStandInScript.so)
set(notFound "not loaded: [^\n]*libkemlo(Sess|Acl)90x64\\.so: cannot open shared object file")
load_case(noClientLibraries "${notFound}")
load_case(withoutAclLibrary "not loaded: [^\n]*libkemloAcl90x64\\.so: cannot open shared object file" ${session} ${script})
load_case(withoutSessionLibrary "not loaded: [^\n]*libkemloSess90x64\\.so: cannot open shared object file" ${acl} ${script})
load_case(aclLibraryLacksAFunction "not loaded: [^\n]*undefined symbol: kemloAclFree" ${session} ${script} ${INCOMPLETE_ACL})
# The stand-ins found, as an administrator might leave them: an init string
# of a real deployment is refused, and nothing succeeds after it.
set(INIT "server=auth.example:4000")
load_case(standInsRefuseARealInitString "loaded\ninit 13\nlogin 10\ncheck 10\n" ${session} ${acl} ${script})
load_case(demoLibrariesRefuseARealInitString "loaded\ninit 13\nlogin 10\ncheck 10\n"
  ${DEMO_DIR}/libkemloSess90x64.so ${DEMO_DIR}/libkemloAcl90x64.so ${DEMO_DIR}/libkemloStandInScript.so)

if(faults)
  message(FATAL_ERROR "bridge loading:${faults}")
endif()
