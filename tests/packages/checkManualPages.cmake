# Renders each manual page as man(1) does, with every warning of groff on:
# any warning, or a page without its NAME, SYNOPSIS and EXIT STATUS, fails.
#   cmake -DGROFF=... -DPAGES=a.1;b.1 -P checkManualPages.cmake
set(faults "")
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${GROFF} -man -Tutf8 -ww -P-cbou ${page}
    RESULT_VARIABLE failed OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(failed OR NOT warnings STREQUAL "")
    string(APPEND faults "\n  ${page}: groff exited with ${failed}:\n${warnings}")
  endif()
  foreach(section NAME SYNOPSIS DESCRIPTION "EXIT STATUS")
    if(NOT text MATCHES "\n${section}\n")
      string(APPEND faults "\n  ${page}: no ${section} section")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "manual pages:${faults}")
endif()
message(STATUS "rendered without a warning: ${PAGES}")
