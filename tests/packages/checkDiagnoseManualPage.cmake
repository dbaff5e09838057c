# The diagnosis' manual page and the README say what its --help says: every
# option the help names is in the page's OPTIONS, and the page's EXIT STATUS
# and the README's "Exit status" paragraph list the help's statuses in the
# help's order (the first that applies).
#   cmake -DGROFF=... -DPAGE=pelnarZorvaAuthDiagnose.1 -DJAVA=... -DJAR=... -DCLASS=... -DREADME=README.md
#         -P checkDiagnoseManualPage.cmake
execute_process(COMMAND ${JAVA} -cp ${JAR} ${CLASS} --help
  OUTPUT_VARIABLE help RESULT_VARIABLE failed COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=200 ${GROFF} -man -Tutf8 -rLL=200n -P-cbou ${PAGE}
  OUTPUT_VARIABLE page COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "\nOPTIONS\n.*\nEXIT STATUS\n" options "${page}")
string(REGEX MATCH "\nEXIT STATUS\n(.*)\n[A-Z][A-Z ]+\n" exitStatus "${page}")
set(faults "")
string(REGEX MATCHALL "--[a-z-]+|-D[A-Za-z.]+" helpOptions "${help}")
list(REMOVE_DUPLICATES helpOptions)
foreach(option IN LISTS helpOptions)
  string(FIND "${options}" "${option}" at)
  if(at LESS 0)
    string(APPEND faults "\n  the help names ${option}; the page's OPTIONS do not")
  endif()
endforeach()
string(REGEX MATCH "Exit status[^:]*:([^\n]*)" helpStatuses "${help}")
string(REGEX MATCHALL "(^|[:;]) ([0-9]) " helpStatuses "${CMAKE_MATCH_1}")
string(REGEX REPLACE "[:; ]" "" helpStatuses "${helpStatuses}")
string(REGEX MATCHALL "\n +[0-9] " pageStatuses "${exitStatus}")
string(REGEX REPLACE "[\n ;]" "" pageStatuses "${pageStatuses}")
if(NOT helpStatuses OR NOT pageStatuses STREQUAL helpStatuses)
  string(APPEND faults "\n  exit statuses: the help has '${helpStatuses}', the page '${pageStatuses}'")
endif()
file(READ ${README} readme)
string(REGEX MATCH "\nExit status, the first that applies:(.*)" readmeStatuses "${readme}")
string(REGEX REPLACE "\n\n.*" "" readmeStatuses "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "`[0-9]` " readmeStatuses "${readmeStatuses}")
string(REGEX REPLACE "[` ;]" "" readmeStatuses "${readmeStatuses}")
string(REGEX REPLACE "^([^0]*0).*" "\\1" readmeStatuses "${readmeStatuses}")  # up to the last, 0
if(NOT readmeStatuses STREQUAL helpStatuses)
  string(APPEND faults "\n  exit statuses: the help has '${helpStatuses}', the README '${readmeStatuses}'")
endif()
if(faults)
  message(FATAL_ERROR "${PAGE} against the diagnosis' --help:${faults}\n${help}")
endif()
message(STATUS "options ${helpOptions}, exit statuses ${helpStatuses}")
