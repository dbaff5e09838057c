# Shipped ELF files and DLLs are stripped after each link; their debug
# information goes into files apart (ELF: see scripts/separateDebugInfo.cmake):
#   $<TARGET_FILE>.debug                      beside the file, for the build tree
#   ${CMAKE_BINARY_DIR}/debug/<target>/.build-id/xx/yyyy.debug
# pelnar_install_debug_info(<target> COMPONENT <c>) installs the latter
# under lib/debug, where debuggers look for build IDs (/usr/lib/debug), in
# an install of that component only (not in a plain `cmake --install`).
include_guard(GLOBAL)

set(PELNAR_SEPARATE_DEBUG_INFO_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/scripts/separateDebugInfo.cmake)

#
# Windows: after the link, <file>.debug gets the debug sections and the
# symbol table (objcopy --only-keep-debug), and the DLL keeps none of them,
# only a debug link naming <file>.debug with its CRC, by which gdb and
# addr2line find it beside the DLL. objcopy writes the time it runs into a
# PE header, or SOURCE_DATE_EPOCH: here none, as the linker
# (--no-insert-timestamp).
function(pelnar_separate_debug_info)
  if(WIN32)
    set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
    foreach(target IN LISTS ARGN)
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
        COMMAND ${objcopy} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
        VERBATIM)
    endforeach()
    return()
  endif()
  foreach(target IN LISTS ARGN)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DDEBUG_ROOT=${CMAKE_BINARY_DIR}/debug/${target}
              -DOBJCOPY=${CMAKE_OBJCOPY} -DREADELF=${CMAKE_READELF}
              -P ${PELNAR_SEPARATE_DEBUG_INFO_SCRIPT}
      VERBATIM)
  endforeach()
endfunction()

function(pelnar_install_debug_info target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMPONENT" "")
  if(WIN32)
    return()
  endif()
  install(DIRECTORY ${CMAKE_BINARY_DIR}/debug/${target}/ DESTINATION lib/debug COMPONENT ${arg_COMPONENT}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ EXCLUDE_FROM_ALL)
endfunction()
