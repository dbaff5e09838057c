# Every file a release ships has a published SHA-256 that `sha256sum -c` confirms: SHA256SUMS for the
# packages, the Maven artifact set and the SBOMs; on Windows the MSI in a list of its own (not rebuilt bit for
# bit). Included by packageTests.cmake once the packages' names are set.
set(shippedFiles ${archives} ${PELNAR_MAVEN_REPOSITORY_ZIP} ${PELNAR_SBOMS})
set(checksumLists SHA256SUMS)
set(checksumFixtures archives)
if(WIN32)
  get_property(msi GLOBAL PROPERTY PELNAR_MSI)
  list(APPEND shippedFiles ${msi})
  cmake_path(GET msi FILENAME msiName)
  list(APPEND checksumLists ${msiName}.SHA256SUMS)
else()
  list(APPEND shippedFiles ${debianPackages} ${debianDebugPackages})
  list(APPEND checksumFixtures debianPackages)
endif()
list(TRANSFORM shippedFiles REPLACE "^.*/" "")
add_test(NAME checksumListsCoverTheRelease
  COMMAND ${CMAKE_COMMAND} -DPACKAGES=${CPACK_PACKAGE_DIRECTORY} "-DCHECKSUM_LISTS=${checksumLists}"
          "-DSHIPPED=${shippedFiles}" -P ${CMAKE_CURRENT_LIST_DIR}/checkChecksumLists.cmake)
# After every package is made, and before the next test makes any again.
set_tests_properties(checksumListsCoverTheRelease PROPERTIES FIXTURES_REQUIRED "${checksumFixtures}"
  RESOURCE_LOCK installTree LABELS package)
