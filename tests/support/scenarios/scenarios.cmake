# The scenario tables both the native suite and the Windows suite run, each
# through its own harness (scenario.h): built into each suite's program.
set(PELNAR_SCENARIO_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PELNAR_SCENARIO_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/scenario.cpp
  ${CMAKE_CURRENT_LIST_DIR}/initAndVersion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sessions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/accessControl.cpp)
