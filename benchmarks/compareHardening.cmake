# The hardened bridge against the bridge with the flags it had before the
# hardening (release/: pelnarZorvaAuthUnhardened), in one run: the
# benchmark's bridge rows, each library in turn RUNS times (ABAB..., so that
# a drift of the machine falls on both), then per method the median of the
# runs' medians and the difference. Prints figures; decides nothing.
# Run as: cmake -DJAVA=... -DCLASS_PATH=... -DHARDENED_DIR=... -DPREVIOUS_DIR=...
#               -DFLOOR_DIR=... -DSTAND_IN_DIR=... -DJNI_HEADER_DIRS=<javac's JNI header folders>
#               [-DRUNS=5] -P compareHardening.cmake
if(NOT RUNS)
  set(RUNS 5)
endif()
# The bridge's methods, as javac's JNI headers declare them.
set(methods)
foreach(folder IN LISTS JNI_HEADER_DIRS)
  file(GLOB headers ${folder}/*_PelnarZorvaAuth.h)
  foreach(header IN LISTS headers)
    file(STRINGS ${header} declarations REGEX "JNICALL Java_")
    list(TRANSFORM declarations REPLACE ".*JNICALL Java_[A-Za-z0-9]+(_[A-Za-z0-9]+)*_PelnarZorvaAuth_" "")
    list(APPEND methods ${declarations})
  endforeach()
endforeach()
if(NOT methods)
  message(FATAL_ERROR "no native method in the JNI headers of ${JNI_HEADER_DIRS}")
endif()
list(TRANSFORM methods PREPEND bridge/ OUTPUT_VARIABLE profiled)
list(JOIN profiled "+" profiled)

# Tenths of a nanosecond, as integers: CMake's math has no fractions.
function(median_of values result)
  list(SORT values COMPARE NATURAL)
  list(LENGTH values count)
  math(EXPR middle "${count} / 2")
  list(GET values ${middle} value)
  set(${result} ${value} PARENT_SCOPE)
endfunction()
function(as_text tenths result)
  if(tenths LESS 0)
    math(EXPR tenths "-(${tenths})")
    set(sign "-")
  endif()
  math(EXPR whole "${tenths} / 10")
  math(EXPR fraction "${tenths} % 10")
  set(${result} "${sign}${whole}.${fraction}" PARENT_SCOPE)
endfunction()

foreach(run RANGE 1 ${RUNS})
  foreach(variant previous hardened)
    if(variant STREQUAL "previous")
      set(bridgeDir ${PREVIOUS_DIR})
    else()
      set(bridgeDir ${HARDENED_DIR})
    endif()
    # The bridge's folder first: System.loadLibrary takes the first match.
    # The bridge finds the stand-ins through LD_LIBRARY_PATH, as a
    # deployment finds the product's libraries.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${STAND_IN_DIR}
                            ${JAVA} -Xms512m -Xmx512m --enable-native-access=ALL-UNNAMED
                            -Djava.library.path=${bridgeDir}:${FLOOR_DIR}:${STAND_IN_DIR} -cp ${CLASS_PATH}
                            com.brivane.kalmora.benchmark.CallCostBenchmark --profile ${profiled}
      OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(result)
      message(FATAL_ERROR "the benchmark failed (${variant}):\n${output}${errors}")
    endif()
    foreach(method IN LISTS methods)
      if(NOT output MATCHES "bridge/${method}: ([0-9]+)\\.([0-9]) ")
        message(FATAL_ERROR "no figure for ${method} (${variant}):\n${output}")
      endif()
      list(APPEND ${variant}_${method} ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
    endforeach()
    message(STATUS "run ${run}: ${variant} done")
  endforeach()
endforeach()

set(table "| method | previous flags, ns | hardened, ns | difference, ns | difference |\n|---|---:|---:|---:|---:|\n")
foreach(method IN LISTS methods)
  median_of("${previous_${method}}" previous)
  median_of("${hardened_${method}}" hardened)
  math(EXPR difference "${hardened} - ${previous}")
  math(EXPR permille "${difference} * 1000 / ${previous}")
  as_text(${previous} previousText)
  as_text(${hardened} hardenedText)
  as_text(${difference} differenceText)
  as_text(${permille} percentText)
  string(APPEND table "| ${method} | ${previousText} | ${hardenedText} | ${differenceText} | ${percentText} % |\n")
endforeach()
message("Per call, median of ${RUNS} runs' medians (each run: the benchmark's rounds of 1,000,000 calls):\n${table}")
foreach(method IN LISTS methods)
  list(JOIN previous_${method} " " p)
  list(JOIN hardened_${method} " " h)
  message("  ${method} runs, tenths of ns: previous ${p}; hardened ${h}")
endforeach()
