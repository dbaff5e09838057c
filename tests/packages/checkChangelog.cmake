# The Debian changelog's top entry is this version's, in Debian's form.
#   cmake -DCHANGELOG=... -DPACKAGE=... -DVERSION=... -P checkChangelog.cmake
file(STRINGS ${CHANGELOG} lines)
list(GET lines 0 top)
if(NOT top MATCHES "^${PACKAGE} \\(([^)]+)\\) [a-z]+; urgency=[a-z]+$")
  message(FATAL_ERROR "${CHANGELOG}: the first line is no entry's head: ${top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the top entry is ${CMAKE_MATCH_1}, the project is ${VERSION}: add its entry")
endif()
message(STATUS "${CHANGELOG}: top entry ${VERSION}")
