# pelnar_missing_test_tool(<what> <Debian packages>): a test tool is not
# installed. Only the tests that need it are left out, with a warning that
# names the packages; with PELNAR_REQUIRE_TEST_TOOLS (the test presets) it
# stops the configure instead, so that no suite goes missing unseen.
option(PELNAR_REQUIRE_TEST_TOOLS "Fail the configure when a test tool is missing" OFF)

function(pelnar_missing_test_tool what packages)
  set(text "${what} not found: install Debian's ${packages}")
  if(PELNAR_REQUIRE_TEST_TOOLS)
    message(FATAL_ERROR "${text}")
  endif()
  message(WARNING "${text}; the tests that need it are left out")
endfunction()
