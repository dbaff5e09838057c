# A shipped binary stripped, its debug information kept apart:
#
#   pelnar_separate_debug_file(<target>)
#
# after the link, <file>.debug gets the debug sections and the symbol
# table (objcopy --only-keep-debug), and the binary keeps none of them, only
# a debug link naming <file>.debug with its CRC, by which gdb and addr2line
# find it beside the binary.
include_guard(GLOBAL)

function(pelnar_separate_debug_file target)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy not found: it keeps the debug information of ${target} apart")
  endif()
  set(binary $<TARGET_FILE:${target}>)
  set(debugFile $<TARGET_FILE:${target}>.debug)
  set(objcopy ${CMAKE_OBJCOPY})
  if(WIN32)
    # objcopy writes the time it runs into a PE header, or SOURCE_DATE_EPOCH:
    # none, as the linker (--no-insert-timestamp).
    set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${objcopy} --only-keep-debug ${binary} ${debugFile}
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=${debugFile} ${binary}
    VERBATIM)
endfunction()
