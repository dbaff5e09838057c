# Builds the release packages twice from one source tree, in two folders of
# different names and lengths, one after the other, and checks that every
# package (and SHA256SUMS) is the same byte for byte, that SHA256SUMS holds
# for them, and that no file in them names the source or a build folder
# (which two builds of one source tree would both hold). With UMASKS, the
# first build runs under the first file mode mask and the second under the
# second: the packages do not depend on the builder's umask. With
# SECOND_CONFIGURE_ARGS, the second build is configured with those (another
# preset's settings): each package that both make, by name, is the same
# bytes, SHA256SUMS apart, which lists a build's own packages.
# Run as: cmake -DSOURCE_DIR=... -DWORK=<scratch folder> -DGENERATOR=<CMake generator>
#               "-DCONFIGURE_ARGS=<-D...>" [-DJOBS=2] [-DUMASKS=022;002] ["-DSECOND_CONFIGURE_ARGS=<-D...>"]
#               -P checkReproducible.cmake
if(NOT JOBS)
  set(JOBS 2)
endif()
file(REMOVE_RECURSE ${WORK})
set(folders ${WORK}/first ${WORK}/second-build-elsewhere)
set(configureArgs "${CONFIGURE_ARGS}")
foreach(folder IN LISTS folders)
  set(underUmask "")
  set(shown "")
  if(UMASKS)
    list(POP_FRONT UMASKS umask)
    set(underUmask sh -c "umask ${umask} && exec \"$@\"" sh)
    set(shown " under umask ${umask}")
  endif()
  message(STATUS "building the release packages in ${folder}${shown}")
  execute_process(COMMAND ${underUmask} ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${folder} -G ${GENERATOR} ${configureArgs}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${underUmask} ${CMAKE_COMMAND} --build ${folder} --parallel ${JOBS}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${underUmask} ${CMAKE_CPACK_COMMAND} --config ${folder}/CPackConfig.cmake
    WORKING_DIRECTORY ${folder} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  if(SECOND_CONFIGURE_ARGS)
    set(configureArgs "${SECOND_CONFIGURE_ARGS}")
  endif()
endforeach()

list(GET folders 0 first)
list(GET folders 1 second)
file(GLOB packages RELATIVE ${first}/packages ${first}/packages/*.*)
file(GLOB secondPackages RELATIVE ${second}/packages ${second}/packages/*.*)
# Not the MSI: wixl writes a new package code and the time it runs into its
# summary information. The rest of it is compared by msiReproducible. Nor its checksum list.
list(FILTER packages EXCLUDE REGEX "\\.msi(\\.SHA256SUMS)?$")
list(FILTER secondPackages EXCLUDE REGEX "\\.msi(\\.SHA256SUMS)?$")
list(APPEND packages SHA256SUMS)
list(APPEND secondPackages SHA256SUMS)
set(compared ${packages})
if(SECOND_CONFIGURE_ARGS)
  list(REMOVE_ITEM compared SHA256SUMS)
  set(onlyFirst ${compared})
  list(REMOVE_ITEM onlyFirst ${secondPackages})
  if(onlyFirst)
    list(REMOVE_ITEM compared ${onlyFirst})
  endif()
  if(NOT compared)
    message(FATAL_ERROR "the two builds made no package of the same name:\n  ${packages}\n  ${secondPackages}")
  endif()
  message(STATUS "made by both: ${compared}")
elseif(NOT packages STREQUAL secondPackages)
  message(FATAL_ERROR "the two builds made different packages:\n  ${packages}\n  ${secondPackages}")
endif()

set(differing)
foreach(package IN LISTS compared)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first}/packages/${package} ${second}/packages/${package}
    RESULT_VARIABLE different)
  if(different)
    list(APPEND differing ${package})
    message(STATUS "${package}: DIFFERENT")
  else()
    message(STATUS "${package}: the same")
  endif()
endforeach()
if(differing)
  # Which of the files that go into the packages differ, to start from.
  file(GLOB_RECURSE built RELATIVE ${first} ${first}/lib/* ${first}/stand-in/* ${first}/bin/* ${first}/*.jar)
  foreach(file IN LISTS built)
    if(IS_SYMLINK ${first}/${file})
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first}/${file} ${second}/${file}
      RESULT_VARIABLE different)
    if(different)
      list(APPEND differing "(built) ${file}")
    endif()
  endforeach()
  list(JOIN differing "\n  " text)
  message(FATAL_ERROR "not reproducible, these differ between ${first} and ${second}:\n  ${text}")
endif()

execute_process(COMMAND sha256sum --check --strict SHA256SUMS WORKING_DIRECTORY ${first}/packages
  OUTPUT_VARIABLE checked COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL ": OK" confirmed "${checked}")
list(LENGTH confirmed confirmedCount)
list(LENGTH packages packageCount)
math(EXPR packageCount "${packageCount} - 1")
if(NOT confirmedCount EQUAL packageCount)
  message(FATAL_ERROR "SHA256SUMS confirms ${confirmedCount} of ${packageCount} packages:\n${checked}")
endif()

# Unpacked, every file's text searched for the folders' paths. Jars are
# compressed, and hold no paths (javac records file names only).
set(unpacked ${WORK}/unpacked)
foreach(package IN LISTS packages)
  file(MAKE_DIRECTORY ${unpacked}/${package})
  if(package MATCHES "\\.deb$")
    execute_process(COMMAND dpkg-deb --extract ${first}/packages/${package} ${unpacked}/${package}
      COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.(tar\\.gz|zip)$")
    file(ARCHIVE_EXTRACT INPUT ${first}/packages/${package} DESTINATION ${unpacked}/${package})
  endif()
endforeach()
file(GLOB_RECURSE unpackedFiles LIST_DIRECTORIES false ${unpacked}/*)
set(folderPatterns)
foreach(folder ${SOURCE_DIR} ${first})
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" pattern "${folder}")
  list(APPEND folderPatterns "${pattern}")
endforeach()
set(naming)
foreach(file IN LISTS unpackedFiles)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  foreach(pattern IN LISTS folderPatterns)
    file(STRINGS ${file} hits LIMIT_COUNT 1 REGEX "${pattern}")
    if(hits)
      file(RELATIVE_PATH shown ${unpacked} ${file})
      list(APPEND naming "${shown}: ${hits}")
    endif()
  endforeach()
endforeach()
if(naming)
  list(JOIN naming "\n  " text)
  message(FATAL_ERROR "build paths in shipped files:\n  ${text}")
endif()
list(LENGTH unpackedFiles unpackedCount)
message(STATUS "${packageCount} packages the same from both builds, SHA256SUMS confirmed, "
               "no source or build folder named in their ${unpackedCount} files")
file(REMOVE_RECURSE ${WORK})
