# Looks under /usr/lib/jvm (or NEWER_JDK_SEARCH_ROOT) for the newest JDK of
# at least NEWER_JDK_MINIMUM (default 22), by the JAVA_VERSION of its
# `release` file. Sets:
#   NewerJdk_FOUND, NewerJdk_JAVA (its java launcher), NewerJdk_VERSION.
set(_root /usr/lib/jvm)
if(DEFINED NEWER_JDK_SEARCH_ROOT)
  set(_root ${NEWER_JDK_SEARCH_ROOT})
endif()
if(NOT DEFINED NEWER_JDK_MINIMUM)
  set(NEWER_JDK_MINIMUM 22)
endif()

set(NewerJdk_FOUND FALSE)
set(NewerJdk_VERSION 0)
file(GLOB _releases LIST_DIRECTORIES false ${_root}/*/release)
foreach(_release IN LISTS _releases)
  file(STRINGS ${_release} _line REGEX "^JAVA_VERSION=")
  if(_line MATCHES "JAVA_VERSION=\"([0-9]+)")
    set(_major ${CMAKE_MATCH_1})
    cmake_path(GET _release PARENT_PATH _home)
    if(_major GREATER_EQUAL NEWER_JDK_MINIMUM AND _major GREATER NewerJdk_VERSION
       AND EXISTS ${_home}/bin/java)
      set(NewerJdk_FOUND TRUE)
      set(NewerJdk_VERSION ${_major})
      set(NewerJdk_JAVA ${_home}/bin/java)
    endif()
  endif()
endforeach()

if(NewerJdk_FOUND)
  message(STATUS "Found JDK ${NewerJdk_VERSION}: ${NewerJdk_JAVA}")
else()
  message(STATUS "No JDK ${NEWER_JDK_MINIMUM} or newer under ${_root}")
endif()
