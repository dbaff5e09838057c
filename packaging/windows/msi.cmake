# The Windows Installer package, pelnarZorvaAuth-<version>-x64.msi in
# packages/, built with wixl from the install components (buildMsi.cmake)
# as part of the Windows build. Included by packaging/CMakeLists.txt after
# the install rules.
find_program(PELNAR_WIXL wixl REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/msiCodes.cmake)
set(PELNAR_MSI_BUILD_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/buildMsi.cmake)

set(msiInstalledTargets pelnarZorvaAuth pelnarZorvaAuthJar)
if(PELNAR_BUILD_DEMO)
  list(APPEND msiInstalledTargets kemloSess90x64 kemloAcl90x64 kemloStandInScript)
endif()

# pelnar_add_msi(<target> <version> <output>): the MSI of the install
# components under the given version, remade on every build (staging and
# wixl take a moment) so that it always holds the files built last.
function(pelnar_add_msi target version output)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${target}
            -DVERSION=${version} -DOUTPUT=${output} -DWIXL=${PELNAR_WIXL} -DDEMO=${PELNAR_BUILD_DEMO}
            -P ${PELNAR_MSI_BUILD_SCRIPT}
    BYPRODUCTS ${output}
    COMMENT "Building ${output}"
    VERBATIM)
  add_dependencies(${target} ${msiInstalledTargets})
endfunction()

set(PELNAR_MSI ${CMAKE_BINARY_DIR}/packages/pelnarZorvaAuth-${PROJECT_VERSION}-x64.msi)
pelnar_add_msi(msi ${PROJECT_VERSION} ${PELNAR_MSI})
