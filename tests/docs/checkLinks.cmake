# Every relative link of README.md, SECURITY.md and docs/**/*.md names a
# file or folder that exists, relative to the document; a link's #anchor is
# not followed. Links with a scheme (https:, mailto:) and links within the
# page (#...) are left alone.
#   cmake -DSOURCE_DIR=... -P checkLinks.cmake
file(GLOB_RECURSE documents RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*.md)
list(PREPEND documents README.md SECURITY.md)
string(ASCII 7 linkStart)
set(faults "")
set(checked 0)
foreach(document IN LISTS documents)
  file(READ ${SOURCE_DIR}/${document} text)
  # Code spans and blocks hold no links: `a](b)` in them is text.
  string(REGEX REPLACE "`[^`\n]*`" "" text "${text}")
  # "](" marked by a character of its own: a ] would keep a CMake list from splitting.
  string(REPLACE "](" "${linkStart}" text "${text}")
  string(REGEX MATCHALL "${linkStart}[^)\n]*\\)" links "${text}")
  cmake_path(GET document PARENT_PATH folder)
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^${linkStart}([^ )]*).*\\)$" "\\1" target "${link}")
    if(target MATCHES "^([a-z]+:|#)" OR target STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "#.*$" "" path "${target}")
    math(EXPR checked "${checked} + 1")
    if(NOT EXISTS ${SOURCE_DIR}/${folder}/${path})
      string(APPEND faults "\n  ${document}: ${target} names no file")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no relative link found in ${documents}")
endif()
if(faults)
  message(FATAL_ERROR "links that resolve to nothing:${faults}")
endif()
message(STATUS "${checked} relative links resolve")
