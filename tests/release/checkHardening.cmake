# Checks that each shipped ELF file is hardened as cmake/hardening.cmake
# says, from the file itself and from its debug file (<file>.debug):
#   hardening-check  every verdict but control flow: stack protector, fortify,
#                    read-only relocations, immediate binding, PIE for programs
#   control flow     hardening-check looks for the IBT/SHSTK note, which no
#                    file linked with this toolchain's crti.o/crtn.o carries;
#                    instead each compile unit in the debug file must record
#                    -fcf-protection=full (and the other code generation flags:
#                    -fstack-protector-strong, -fstack-clash-protection, which
#                    hardening-check can only call "unknown" without big frames)
#   fortify          hardening-check says "no" when every call it knows has a
#                    size unknown at compile time (nothing to check then); that
#                    verdict is taken only if the debug file shows glibc's
#                    fortifying headers in use (bits/string_fortified.h,
#                    bits/stdio2.h, ..., which only _FORTIFY_SOURCE includes)
#   stack            not executable (PT_GNU_STACK without E)
# Run as: cmake -DFILES=<files> -DHARDENING_CHECK=... -DREADELF=... -P checkHardening.cmake
set(codeFlags -fstack-protector-strong -fstack-clash-protection -fcf-protection=full)
set(fortifyingHeaders string_fortified strings_fortified stdio2 wchar2 fcntl2 poll2 socket2)
set(problems)

foreach(file IN LISTS FILES)
  set(debugFile ${file}.debug)
  if(NOT EXISTS ${debugFile})
    list(APPEND problems "${file}: no debug file ${debugFile}")
    continue()
  endif()

  execute_process(COMMAND ${HARDENING_CHECK} --nocfprotection --verbose ${file}
    OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE result)
  message(STATUS "${report}")
  string(REGEX MATCHALL "[^\n]+: no[^\n]*" verdicts "${report}")
  list(FILTER verdicts EXCLUDE REGEX "\\(ignored\\)$")
  set(fortifyUnproven OFF)
  foreach(verdict IN LISTS verdicts)
    if(verdict MATCHES "Fortify Source functions: no, only unprotected functions found")
      set(fortifyUnproven ON)
    else()
      list(APPEND problems "${file}:${verdict}")
    endif()
  endforeach()
  if(result AND NOT verdicts)
    list(APPEND problems "${file}: hardening-check failed (${result})")
  endif()

  execute_process(COMMAND ${READELF} --debug-dump=info ${debugFile}
    OUTPUT_VARIABLE info ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DW_AT_producer[^\n]+" producers "${info}")
  if(NOT producers)
    list(APPEND problems "${file}: no compile unit recorded in ${debugFile}")
  endif()
  list(REMOVE_DUPLICATES producers)
  foreach(producer IN LISTS producers)
    foreach(flag IN LISTS codeFlags)
      if(NOT producer MATCHES " ${flag}( |$)")
        list(APPEND problems "${file}: a compile unit without ${flag}: ${producer}")
      endif()
    endforeach()
  endforeach()

  if(fortifyUnproven)
    execute_process(COMMAND ${READELF} --debug-dump=rawline ${debugFile}
      OUTPUT_VARIABLE lines ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    list(JOIN fortifyingHeaders "|" names)
    if(NOT lines MATCHES ": (${names})\\.h\n")
      list(APPEND problems "${file}: Fortify Source functions: no, and no fortifying header in its debug information")
    endif()
  endif()

  execute_process(COMMAND ${READELF} --program-headers --wide ${file}
    OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  if(NOT headers MATCHES "GNU_STACK[^\n]* RW  ")
    list(APPEND problems "${file}: the stack is executable or unmarked")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "not hardened:\n  ${text}")
endif()
list(LENGTH FILES count)
message(STATUS "${count} files hardened")
