# The bridge linked against a product's own libraries: configured with
# PELNAR_PRODUCT_LIBRARY_DIR=PRODUCT_DIR in a scratch build of its own, it
# links against them, builds no link stub, and needs them by their names;
# a folder without them stops the configure.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DPRODUCT_DIR=... -DGENERATOR=... -P checkProductLink.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(common -DBUILD_TESTING=OFF -DPELNAR_BUILD_DEMO=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -G ${GENERATOR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/product ${common}
                        -DPELNAR_PRODUCT_LIBRARY_DIR=${PRODUCT_DIR}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/product --target pelnarZorvaAuth
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the bridge did not link against ${PRODUCT_DIR}:\n${output}${errors}")
endif()
if(EXISTS ${WORK_DIR}/product/linkStubs)
  message(FATAL_ERROR "link stubs were built although the product's libraries were given")
endif()
file(READ ${WORK_DIR}/product/pelnarZorvaAuth/CMakeFiles/pelnarZorvaAuth.dir/link.txt link)
foreach(library libkemloSess90x64.so libkemloAcl90x64.so)
  if(NOT link MATCHES "${PRODUCT_DIR}/${library}")
    message(FATAL_ERROR "the link line names no ${PRODUCT_DIR}/${library}:\n${link}")
  endif()
endforeach()
execute_process(COMMAND readelf -d ${WORK_DIR}/product/lib/libpelnarZorvaAuth.so
  OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
if(NOT dynamic MATCHES "\\[libkemloSess90x64\\.so\\]" OR NOT dynamic MATCHES "\\[libkemloAcl90x64\\.so\\]"
   OR dynamic MATCHES "\\((RUNPATH|RPATH)\\)")
  message(FATAL_ERROR "the bridge linked against the product does not need it by name alone:\n${dynamic}")
endif()

file(MAKE_DIRECTORY ${WORK_DIR}/empty)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/missing ${common}
                        -DPELNAR_PRODUCT_LIBRARY_DIR=${WORK_DIR}/empty
  OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(NOT failed OR NOT errors MATCHES "kemloSess90x64")
  message(FATAL_ERROR "a folder without the product's libraries did not stop the configure:\n${errors}")
endif()
