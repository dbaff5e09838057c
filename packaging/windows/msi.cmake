# The Windows Installer package, pelnarZorvaAuth-<version>-x64.msi in
# packages/, built with wixl from the install components (buildMsi.cmake)
# as part of the Windows build. Included by packaging/CMakeLists.txt after
# the install rules.
find_program(PELNAR_WIXL wixl)
if(NOT PELNAR_WIXL)
  message(FATAL_ERROR "wixl not found: install Debian's wixl package, which builds the MSI")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/msiCodes.cmake)
include(windowsSigning)

# What the MSI holds, built before it (the MSI of another version too).
set_property(GLOBAL PROPERTY PELNAR_MSI_INSTALLED_TARGETS pelnarZorvaAuth pelnarZorvaAuthJar)
if(PELNAR_BUILD_DEMO)
  set_property(GLOBAL APPEND PROPERTY PELNAR_MSI_INSTALLED_TARGETS
    kemloSess90x64 kemloAcl90x64 kemloStandInScript pelnarZorvaAuthDemo)
endif()

# pelnar_add_msi(<target> <version> <output>): the MSI of the install
# components under the given version, remade on every build (staging and
# wixl take a moment) so that it always holds the files built last.
function(pelnar_add_msi target version output)
  # Signed as the DLL is, by its signing step, when the build is given a
  # certificate and its key.
  pelnar_windows_signing_command(signMsi INPUT ${output} OUTPUT ${output} DESCRIPTION "pelnarZorvaAuth installer")
  add_custom_target(${target} ALL
    # The files' times in the cabinet: the build's one time stamp.
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${PELNAR_SOURCE_DATE_EPOCH}
            ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${target}
            -DVERSION=${version} -DOUTPUT=${output} -DWIXL=${PELNAR_WIXL} -DDEMO=${PELNAR_BUILD_DEMO}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/buildMsi.cmake
    COMMAND ${signMsi}
    # Its own checksum list beside it: each build gives the MSI other bytes, so SHA256SUMS, which a
    # rebuild reproduces, leaves it out.
    COMMAND ${CMAKE_COMMAND} -DLIST=${output}.SHA256SUMS -DFILES=${output}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../writeChecksumList.cmake
    BYPRODUCTS ${output} ${output}.SHA256SUMS
    COMMENT "Building ${output}"
    VERBATIM)
  get_property(installedTargets GLOBAL PROPERTY PELNAR_MSI_INSTALLED_TARGETS)
  add_dependencies(${target} ${installedTargets})
endfunction()

set(msiFile ${CMAKE_BINARY_DIR}/packages/pelnarZorvaAuth-${PROJECT_VERSION}-x64.msi)
pelnar_add_msi(msi ${PROJECT_VERSION} ${msiFile})
# For the installer's tests: the MSI, the components as staged for it, and
# what its features install.
set_property(GLOBAL PROPERTY PELNAR_MSI ${msiFile})
set_property(GLOBAL PROPERTY PELNAR_MSI_STAGED ${CMAKE_CURRENT_BINARY_DIR}/msi/staged)
set_property(GLOBAL PROPERTY PELNAR_MSI_BRIDGE_FILES ${bridgeFiles})
set_property(GLOBAL PROPERTY PELNAR_MSI_DEMO_FILES ${demoFiles})
