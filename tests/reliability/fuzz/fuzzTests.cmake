# CTest runs of the fuzz target: a fixture builds it with clang in a build
# of its own (the main build uses g++), then it runs for a bounded time from
# the committed seeds; new inputs go to a corpus in the build tree.
find_program(RELIABILITY_CLANG_CXX NAMES clang++-14 clang++)
if(NOT RELIABILITY_CLANG_CXX)
  pelnar_missing_test_tool("clang++ with libFuzzer" "clang-14 libclang-rt-14-dev")
  return()
endif()

# Reports name functions and lines when LLVM's symbolizer is there.
find_program(RELIABILITY_LLVM_SYMBOLIZER NAMES llvm-symbolizer-14 llvm-symbolizer)

set(fuzzBinaryDir ${CMAKE_BINARY_DIR}/fuzz)
set(fuzzIncludeDirs "${PELNAR_JNI_INCLUDE_DIRS};$<TARGET_PROPERTY:pelnarZorvaAuthNativeHeaders,INTERFACE_INCLUDE_DIRECTORIES>")
add_test(NAME fuzzerBuild
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR} -DBINARY_DIR=${fuzzBinaryDir}
          -DCOMPILER=${RELIABILITY_CLANG_CXX} -DPELNAR_SOURCE_DIR=${CMAKE_SOURCE_DIR}
          "-DPELNAR_INCLUDE_DIRS=${fuzzIncludeDirs}"
          -P ${CMAKE_CURRENT_LIST_DIR}/buildFuzzer.cmake)
set_tests_properties(fuzzerBuild PROPERTIES FIXTURES_SETUP fuzzer LABELS "reliability;fuzz" TIMEOUT 600)

function(add_fuzz_run name seconds)
  math(EXPR timeout "${seconds} + 120")
  add_test(NAME ${name}
    COMMAND ${fuzzBinaryDir}/callFrameFuzzer -max_total_time=${seconds} -print_final_stats=1
            -rss_limit_mb=2048 -timeout=30 ${fuzzBinaryDir}/corpus ${CMAKE_CURRENT_LIST_DIR}/seeds)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED fuzzer LABELS "reliability;fuzz;${ARGN}"
    TIMEOUT ${timeout})
  if(RELIABILITY_LLVM_SYMBOLIZER)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT ASAN_SYMBOLIZER_PATH=${RELIABILITY_LLVM_SYMBOLIZER})
  endif()
endfunction()

add_fuzz_run(fuzzCallFrame 60)
add_fuzz_run(fuzzCallFrameLong 1800 long)
