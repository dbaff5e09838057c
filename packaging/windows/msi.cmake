# The Windows Installer package, pelnarZorvaAuth-<version>-x64.msi in
# packages/, built with wixl from the install components (buildMsi.cmake)
# as part of the Windows build. Included by packaging/CMakeLists.txt after
# the install rules.
find_program(PELNAR_WIXL wixl)
if(NOT PELNAR_WIXL)
  message(FATAL_ERROR "wixl not found: install Debian's wixl package, which builds the MSI")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/msiCodes.cmake)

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
  # Signed as the DLL is, by its script, when the build is given a
  # certificate and its key: PELNAR_SIGN_CERTIFICATE and PELNAR_SIGN_KEY
  # (cache variables where the build has them, else the environment).
  set(signMsi ${CMAKE_COMMAND} -DINPUT=${output} -DOUTPUT=${output}
      -DCERTIFICATE=${PELNAR_SIGN_CERTIFICATE} -DKEY=${PELNAR_SIGN_KEY}
      -DKEY_PASSWORD_FILE=${PELNAR_SIGN_KEY_PASSWORD_FILE} -DTIMESTAMP_URL=${PELNAR_SIGN_TIMESTAMP_URL}
      "-DDESCRIPTION=pelnarZorvaAuth installer" -P ${PROJECT_SOURCE_DIR}/cmake/signWindowsBinary.cmake)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${target}
            -DVERSION=${version} -DOUTPUT=${output} -DWIXL=${PELNAR_WIXL} -DDEMO=${PELNAR_BUILD_DEMO}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/buildMsi.cmake
    COMMAND ${signMsi}
    BYPRODUCTS ${output}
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
