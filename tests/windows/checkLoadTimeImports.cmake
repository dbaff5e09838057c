# The product's two DLLs are load-time imports of the bridge: it loads only
# where both can be found. Each case copies the loader and the bridge into
# a folder of their own, with some of the product DLLs beside them or on
# wine's PATH, and loads the bridge by its full path under wine.
#   cmake -DWINE=... -DLOADER=... -DBRIDGE=... -DPRODUCT=sess;acl;script
#         -DWORK_DIR=... -P checkLoadTimeImports.cmake
list(GET PRODUCT 0 sessionLibrary)
list(GET PRODUCT 1 aclLibrary)
list(GET PRODUCT 2 standInScript)  # what the stand-ins themselves need
cmake_path(GET LOADER FILENAME loaderName)
cmake_path(GET BRIDGE FILENAME bridgeName)
set(ERROR_MOD_NOT_FOUND 126)
set(faults "")

function(load_case name expected besideBridge onPath)
  set(dir ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/bin ${dir}/path)
  file(COPY ${LOADER} ${BRIDGE} ${besideBridge} DESTINATION ${dir}/bin)
  if(onPath)
    file(COPY ${onPath} DESTINATION ${dir}/path)
  endif()
  # Working folder and PATH hold no DLL unless the case puts them there.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEPATH=Z:${dir}/path
            ${WINE} ${dir}/bin/${loaderName} Z:${dir}/bin/${bridgeName}
    WORKING_DIRECTORY ${dir}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  message(STATUS "${name}: ${output}")
  if(NOT output STREQUAL expected)
    set(faults "${faults}\n  ${name}: expected '${expected}', got '${output}' ${errors}" PARENT_SCOPE)
  endif()
endfunction()

set(missing "not loaded: error ${ERROR_MOD_NOT_FOUND}")
load_case(bridgeAlone "${missing}" "" "")
load_case(withoutAclLibrary "${missing}" "${sessionLibrary};${standInScript}" "")
load_case(withoutSessionLibrary "${missing}" "${aclLibrary};${standInScript}" "")
load_case(bothBeside "loaded" "${sessionLibrary};${aclLibrary};${standInScript}" "")
load_case(bothOnPath "loaded" "" "${sessionLibrary};${aclLibrary};${standInScript}")

if(faults)
  message(FATAL_ERROR "load-time imports:${faults}")
endif()
