# Checks the built bridge (its exports: tests/shipped): it needs, at load
# time, exactly the two client libraries and the C library, found where the system's loader looks and nowhere else (no
# RUNPATH or RPATH); every symbol is bound at load (BIND_NOW) and the
# relocations are read-only after it (RELRO); loading it runs nothing of
# ours: no JNI_OnLoad, and no start-up code beyond what the toolchain links
# into any shared library (TOOLCHAIN_ONLY, one linked from no code at all).
# Run as: cmake -DLIBRARY=... -DTOOLCHAIN_ONLY=... -P checkSharedLibrary.cmake

# The JVM calls JNI_OnLoad (or JNI_OnLoad_<name>, JNI_OnUnload) when it finds
# it among the dynamic symbols. One in the symbol table only, hidden by the
# version script, is still a definition of ours, an exports.map line away
# from running.
foreach(where dynamic "")
  set(option)
  if(where)
    set(option -D)
  endif()
  execute_process(COMMAND nm ${option} --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols ERROR_QUIET)
  string(REGEX MATCHALL "[^ \n]*JNI_On(Load|Unload)[^ \n]*" hooks "${symbols}")
  if(hooks)
    message(FATAL_ERROR "the bridge defines ${hooks} in its ${where} symbol table: nothing of ours may run at load")
  endif()
endforeach()

# What runs at load, as the dynamic section and the section headers give it:
# DT_INIT (where the toolchain's _init is: the start of .init) and the size
# of .init, the entries of .preinit_array and .init_array, the bytes of
# .ctors. With a symbol table, the functions that the .init_array entries
# point to are named too.
function(load_time_code file result names)
  execute_process(COMMAND readelf -d -W ${file} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND readelf -S -W ${file} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  set(code)
  if(dynamic MATCHES "\\(INIT\\) +0x([0-9a-f]+)")
    set(init ${CMAKE_MATCH_1})
    if(sections MATCHES "\\] \\.init +[A-Z_]+ +0*${init} ")
      list(APPEND code "INIT at the start of .init")
    else()
      list(APPEND code "INIT at 0x${init}, not the start of .init")
    endif()
  endif()
  foreach(tag PREINIT_ARRAYSZ INIT_ARRAYSZ)
    if(dynamic MATCHES "\\(${tag}\\) +([^\n]+)")
      list(APPEND code "${tag} ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  foreach(section init preinit_array init_array ctors)
    if(sections MATCHES "\\] \\.${section} +[A-Z_]+ +[0-9a-f]+ [0-9a-f]+ ([0-9a-f]+)")
      list(APPEND code ".${section} 0x${CMAKE_MATCH_1} bytes")
    endif()
  endforeach()
  set(${result} "${code}" PARENT_SCOPE)

  set(found)
  if(dynamic MATCHES "\\(INIT_ARRAY\\) +0x([0-9a-f]+)")
    math(EXPR start "0x${CMAKE_MATCH_1}")
    dynamic_number("${dynamic}" INIT_ARRAYSZ size)
    math(EXPR end "${start} + ${size}")
    execute_process(COMMAND readelf -r -W ${file} OUTPUT_VARIABLE relocations COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND nm ${file} OUTPUT_VARIABLE symbols ERROR_QUIET)
    string(REGEX MATCHALL "\n0*[0-9a-f]+ +[0-9a-f]+ R_X86_64_RELATIVE +[0-9a-f]+" entries "${relocations}")
    foreach(entry IN LISTS entries)
      string(REGEX MATCH "([0-9a-f]+) +[0-9a-f]+ R_X86_64_RELATIVE +([0-9a-f]+)" _ "${entry}")
      math(EXPR at "0x${CMAKE_MATCH_1}")
      set(target "${CMAKE_MATCH_2}")
      if(at GREATER_EQUAL start AND at LESS end)
        set(name "0x${target}")
        if(symbols MATCHES "(^|\n)0*${target} [tT] ([^\n]+)")
          set(name "${CMAKE_MATCH_2}")
        endif()
        list(APPEND found "${name}")
      endif()
    endforeach()
  endif()
  set(${names} "${found}" PARENT_SCOPE)
endfunction()

function(dynamic_number dynamic tag result)
  string(REGEX MATCH "\\(${tag}\\) +([0-9]+)" _ "${dynamic}")
  set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

load_time_code(${LIBRARY} ours ourFunctions)
load_time_code(${TOOLCHAIN_ONLY} toolchains toolchainFunctions)
if(NOT ours STREQUAL toolchains)
  message(FATAL_ERROR "the bridge runs code of its own at load\n"
    "  bridge:         ${ours}\n  init_array:     ${ourFunctions}\n"
    "  toolchain only: ${toolchains}\n  init_array:     ${toolchainFunctions}")
endif()
message(STATUS "at load: ${ours} (init_array: ${ourFunctions}), as the toolchain's own")

execute_process(COMMAND readelf -d ${LIBRARY} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" needed "${needed}")
list(SORT needed)
set(expectedNeeded libc.so.6 libkemloAcl90x64.so libkemloSess90x64.so)
if(NOT needed STREQUAL expectedNeeded)
  message(FATAL_ERROR "load-time needs differ\n  expected: ${expectedNeeded}\n  found:    ${needed}")
endif()
if(dynamic MATCHES "\\((RUNPATH|RPATH)\\)")
  message(FATAL_ERROR "the bridge names a search path of its own:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW|\\(FLAGS_1\\)[^\n]* NOW")
  message(FATAL_ERROR "the bridge is not bound at load (BIND_NOW):\n${dynamic}")
endif()
execute_process(COMMAND readelf -l -W ${LIBRARY} OUTPUT_VARIABLE segments COMMAND_ERROR_IS_FATAL ANY)
if(NOT segments MATCHES "GNU_RELRO")
  message(FATAL_ERROR "the bridge has no RELRO segment:\n${segments}")
endif()
message(STATUS "needs: ${needed}")
