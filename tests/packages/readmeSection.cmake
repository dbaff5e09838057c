# readme_section(<README text> <begin> <end> <result>): the README's text from its <!-- begin --> marker up to
# its <!-- end --> marker, for the checks that run what the README says.
function(readme_section readme begin end result)
  string(FIND "${readme}" "<!-- ${begin} -->" from)
  string(FIND "${readme}" "<!-- ${end} -->" to)
  if(from EQUAL -1 OR to EQUAL -1)
    message(FATAL_ERROR "README: no <!-- ${begin} --> ... <!-- ${end} -->")
  endif()
  math(EXPR length "${to} - ${from}")
  string(SUBSTRING "${readme}" ${from} ${length} text)
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# readme_code(<README text> <begin> <end> <result>): the fenced code block in that section, fences off.
function(readme_code readme begin end result)
  readme_section("${readme}" "${begin}" "${end}" text)
  string(REGEX REPLACE "^[^\n]*\n```[a-z]*\n" "" text "${text}")
  string(REGEX REPLACE "```\n$" "" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# readme_commands(<README text> <begin> <end> <result>): the command lines (indented by four spaces) of that
# section, indentation off, one a line: a shell script as the reader pastes it.
function(readme_commands readme begin end result)
  readme_section("${readme}" "${begin}" "${end}" text)
  string(REGEX MATCHALL "\n    [^\n]+" lines "${text}")
  set(script "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n    " "" line "${line}")
    string(APPEND script "${line}\n")
  endforeach()
  set(${result} "${script}" PARENT_SCOPE)
endfunction()
