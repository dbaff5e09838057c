# The SBOMs checked against the official CycloneDX schema and against the packages they describe. Included by
# packageTests.cmake, which sets the packages' names.
find_program(PELNAR_NODE NAMES node nodejs)
find_program(PELNAR_NPM npm)
if(NOT PELNAR_NODE OR NOT PELNAR_NPM)
  pelnar_missing_test_tool("node and npm (the SBOM validator)" "nodejs npm")
  return()
endif()
set(sbomValidator ${CMAKE_CURRENT_BINARY_DIR}/sbomValidator)
add_test(NAME sbomValidatorInstalled
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/validator -DDESTINATION=${sbomValidator}
          -DNPM=${PELNAR_NPM} -P ${CMAKE_CURRENT_LIST_DIR}/installValidator.cmake)
set_tests_properties(sbomValidatorInstalled PROPERTIES FIXTURES_SETUP sbomValidator LABELS package TIMEOUT 300)

if(WIN32)
  set(bridgeOs windows)
else()
  set(bridgeOs linux)
endif()
set(bridgePurl "pkg:generic/pelnarZorvaAuth@${PROJECT_VERSION}?arch=x86_64&os=${bridgeOs}")
set(jarPurl "pkg:maven/com.brivane.kalmora/pelnarZorvaAuth@${PROJECT_VERSION}?type=jar")
set(sbomChecks
  releaseSbomMatchesPackage ${PELNAR_RELEASE_SBOM} ${releasePackage}
  "bridge=${bridgePurl}|jar=${jarPurl}|kemloSess90x64|kemloAcl90x64")
if(PELNAR_BUILD_DEMO)
  list(APPEND sbomChecks demoSbomMatchesPackage ${PELNAR_DEMO_SBOM} ${demoPackage}
    "kemloSess90x64-stand-in|kemloAcl90x64-stand-in|kemloStandInScript-stand-in|demo-jar|crypto|pelnarZorvaAuth")
endif()
while(sbomChecks)
  list(POP_FRONT sbomChecks name sbom package required)
  string(REPLACE "|" ";" required "${required}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DSBOM=${sbom} -DARCHIVES=${package} -DTOP=${releaseArchive} -DNODE=${PELNAR_NODE}
            -DVALIDATOR=${sbomValidator} "-DREQUIRED=${required}" "-DTOOLS=compiler;linker;javac"
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name} -P ${CMAKE_CURRENT_LIST_DIR}/checkSbom.cmake)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "archives;sbomValidator" LABELS package)
endwhile()
