# Runs lintian on the Debian packages: it must report exactly the warnings
# of EXPECTED ("<package>: <tag>", each left on purpose and named in
# docs/development/release-checks.md), and no error.
#   cmake -DLINTIAN=... -DPACKAGES=a.deb;b.deb "-DEXPECTED=p: tag;..." -DEXPECT_FILES=<expectFiles.cmake> -P checkLintian.cmake
execute_process(COMMAND ${LINTIAN} --fail-on error ${PACKAGES}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]+" reported "${output}")
set(found "")
foreach(line IN LISTS reported)
  string(REGEX REPLACE "^\n?[EW]: ([^ ]+ [^ \n]+).*" "\\1" tag "${line}")
  list(APPEND found "${tag}")
endforeach()
list(REMOVE_DUPLICATES found)
include(${EXPECT_FILES})
if(failed)
  message(FATAL_ERROR "lintian failed (${failed}):\n${output}${errors}")
endif()
expect_files("lintian's warnings" "${found}" "${EXPECTED}")
message(STATUS "lintian:\n${output}")
