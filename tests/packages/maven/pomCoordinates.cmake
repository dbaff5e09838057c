# check_pom_coordinates(<POM file> <groupId> <artifactId> <version> <faults variable>): appends to the variable
# a line for each of the POM's own coordinates (those outside <parent>, <dependencies> and the like) that is
# not the given one. Maven itself takes a POM found under a path for the path's coordinates.
function(check_pom_coordinates pomFile group artifact version resultVariable)
  file(READ ${pomFile} pom)
  foreach(section parent dependencies dependencyManagement build developers licenses scm)
    string(REGEX REPLACE "<${section}>.*</${section}>" "" pom "${pom}")
  endforeach()
  set(found "${${resultVariable}}")
  foreach(field groupId:${group} artifactId:${artifact} version:${version} packaging:jar)
    string(REPLACE ":" ";" field ${field})
    list(GET field 0 name)
    list(GET field 1 value)
    if(NOT pom MATCHES "<${name}>${value}</${name}>")
      string(APPEND found "\n  ${pomFile}: the ${name} is not ${value}")
    endif()
  endforeach()
  set(${resultVariable} "${found}" PARENT_SCOPE)
endfunction()
