# The user's guide and its command lines, for the checks that run it and
# account for it. The user's guide is README.md, SECURITY.md and docs/*.md;
# docs/development/ holds the builders' notes and is not part of it.
#
# A command line is a line of an indented code block, or of a fenced block
# that is not a source file (```java, ```xml, ```c). It is run when it lies
# between <!-- run: <name>[; prints <text> | ; makes <path>] --> and
# <!-- end of run: <name> -->, or between the quick start's own markers
# (<!-- quick-start <name> --> ... <!-- end of quick-start <name> -->),
# which the quick-start checks run.
#
# Lines are kept with ; [ ] \\ encoded so that a CMake list holds them
# whole: user_guide_decode() gives them back.

function(user_guide_files source result)
  file(GLOB docs RELATIVE ${source} ${source}/docs/*.md)
  set(${result} README.md SECURITY.md ${docs} PARENT_SCOPE)
endfunction()

string(ASCII 3 userGuideSemicolon)
string(ASCII 4 userGuideOpen)
string(ASCII 5 userGuideClose)
string(ASCII 6 userGuideBackslash)

function(user_guide_decode text result)
  string(REPLACE "${userGuideSemicolon}" ";" text "${text}")
  string(REPLACE "${userGuideOpen}" "[" text "${text}")
  string(REPLACE "${userGuideClose}" "]" text "${text}")
  string(REPLACE "${userGuideBackslash}" "\\" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# user_guide_lines(<file> <result>): its lines, encoded, empty ones kept.
function(user_guide_lines file result)
  file(READ ${file} text)
  string(REPLACE ";" "${userGuideSemicolon}" text "${text}")
  string(REPLACE "[" "${userGuideOpen}" text "${text}")
  string(REPLACE "]" "${userGuideClose}" text "${text}")
  string(REPLACE "\\" "${userGuideBackslash}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

# user_guide_commands(<file> <numbers> <blocks> <texts>): three lists, one
# entry per command line of <file>: its line number, the run block it is in
# ("-" if none; "quick-start" for the quick start's) and its text (encoded,
# indentation off). Also sets <blocks>_RUN: the run blocks' names, and for
# each name <blocks>_<name>_EXPECT: what its marker asks for ("" if nothing).
function(user_guide_commands file numbers blocks texts)
  user_guide_lines(${file} lines)
  set(number 0)
  set(fence "")          # the open fence's language, "none" without one
  set(block "-")
  set(previous "blank")  # what the line before was: blank, code, marker, text
  set(runBlocks "")
  set(outNumbers "")
  set(outBlocks "")
  set(outTexts "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(fence)
      if(line MATCHES "^```")
        set(fence "")
        set(previous "text")
      elseif(NOT fence MATCHES "^(java|xml|c)$" AND NOT line STREQUAL "")
        list(APPEND outNumbers ${number})
        list(APPEND outBlocks "${block}")
        list(APPEND outTexts "${line}")
      endif()
      continue()
    endif()
    if(line MATCHES "^```([a-z]*)")
      set(fence "${CMAKE_MATCH_1}")
      if(fence STREQUAL "")
        set(fence "none")
      endif()
    elseif(line MATCHES "^<!-- end of (run: )?([^>]*) -->$")
      set(block "-")
      set(previous "marker")
    elseif(line MATCHES "^<!-- run: ([A-Za-z0-9_-]+)(${userGuideSemicolon} ([^>]*))? -->$")
      set(block "${CMAKE_MATCH_1}")
      list(APPEND runBlocks "${block}")
      set(${blocks}_${block}_EXPECT "${CMAKE_MATCH_3}" PARENT_SCOPE)
      set(previous "marker")
    elseif(line MATCHES "^<!-- quick-start ")
      set(block "quick-start")
      set(previous "marker")
    elseif(previous MATCHES "^(blank|code|marker)$" AND line MATCHES "^(    |\t)(.*[^ \t].*)$")
      list(APPEND outNumbers ${number})
      list(APPEND outBlocks "${block}")
      list(APPEND outTexts "${CMAKE_MATCH_2}")
      set(previous "code")
    elseif(line MATCHES "^[ \t]*$")
      set(previous "blank")
    else()
      set(previous "text")
    endif()
  endforeach()
  set(${numbers} "${outNumbers}" PARENT_SCOPE)
  set(${blocks} "${outBlocks}" PARENT_SCOPE)
  set(${texts} "${outTexts}" PARENT_SCOPE)
  set(${blocks}_RUN "${runBlocks}" PARENT_SCOPE)
endfunction()
