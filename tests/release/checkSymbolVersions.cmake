# Checks which symbol versions an ELF file needs at load time (its
# .gnu.version_r, what the loader checks): no GLIBC_ version above
# MAX_GLIBC, and, unless ALLOW_CXX is set, no C++ runtime at all (no
# GLIBCXX_ or CXXABI_ of libstdc++, no GCC_ of libgcc_s).
# Run as: cmake -DFILES=<files> -DMAX_GLIBC=2.17 [-DALLOW_CXX=ON] -DREADELF=... -P checkSymbolVersions.cmake
set(problems)
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${READELF} --version-info --wide ${file}
    OUTPUT_VARIABLE info COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "Name: [A-Za-z_]+[0-9.]*" needs "${info}")
  list(TRANSFORM needs REPLACE "^Name: " "")
  list(REMOVE_DUPLICATES needs)
  list(SORT needs COMPARE NATURAL)
  set(highestGlibc "")
  foreach(need IN LISTS needs)
    if(need MATCHES "^GLIBC_([0-9.]+)$")
      if(CMAKE_MATCH_1 VERSION_GREATER MAX_GLIBC)
        list(APPEND problems "${file} needs ${need}, above GLIBC_${MAX_GLIBC}")
      endif()
      if(NOT highestGlibc OR CMAKE_MATCH_1 VERSION_GREATER highestGlibc)
        set(highestGlibc ${CMAKE_MATCH_1})
      endif()
    elseif(need MATCHES "^(GLIBCXX_|CXXABI_|GCC_)" AND NOT ALLOW_CXX)
      list(APPEND problems "${file} needs the C++ runtime: ${need}")
    endif()
  endforeach()
  list(JOIN needs " " text)
  message(STATUS "${file}: highest GLIBC_${highestGlibc}; needs ${text}")
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "too new for the baseline:\n  ${text}")
endif()
