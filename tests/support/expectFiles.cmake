# expect_files(<what> <found list> <expected list>): fails unless both name
# the same files, in any order.
function(expect_files what found expected)
  list(SORT found)
  list(SORT expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${what} differs\n  expected: ${expected}\n  found:    ${found}")
  endif()
endfunction()
