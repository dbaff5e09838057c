# The validator of the SBOMs against the official CycloneDX schema, installed from the npm registry for the
# SBOMs' checks (tests/shipped). Included by packageTests.cmake.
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

# The SBOMs' checks (tests/shipped) run the validator from there.
set(PELNAR_SBOM_VALIDATOR ${sbomValidator} PARENT_SCOPE)
