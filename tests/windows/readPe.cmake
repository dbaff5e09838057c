# Reads the facts of a PE file (a DLL) that the Windows checks ask about,
# from llvm-readobj's dump and, for what it does not print, the file's own
# bytes. Needs LLVM_READOBJ (llvm-readobj of llvm-14).
#
# pe_read(<file> <prefix>) sets, each <prefix>_<name>:
#   MACHINE              IMAGE_FILE_MACHINE_AMD64, ...
#   IMAGE_BASE           the preferred load address (a number)
#   HEADER_STAMP         the file header's TimeDateStamp (0x...)
#   SYMBOL_COUNT         symbols in the COFF symbol table
#   DLL_CHARACTERISTICS  the flags set: DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT, ...
#   OS_VERSION, SUBSYSTEM_VERSION
#                        the operating-system and subsystem versions the header asks for (5.2, ...)
#   SECTIONS             section names (long ones read from the string table)
#   SECTION_ADDRESSES, SECTION_SIZES, SECTION_OFFSETS, SECTION_RAW_SIZES
#                        their RVA, virtual size, file offset and size in the file
#   WRITE_EXECUTE        the sections both writable and executable
#   EXPORT_COUNT         export entries, named or not
#   EXPORTS              the exported names; EXPORT_RVA_<name> each one's RVA
#   EXPORT_STAMP         the export directory's TimeDateStamp (0x...), if it has one
#   IMPORT_DLLS          the DLLs imported at load time; IMPORTS_<dll> their
#                        functions (#<ordinal> where imported by number)
#   DELAY_IMPORT_DLLS    the DLLs imported on first call
#   TLS_CALLBACKS        the RVAs the TLS directory lists as callbacks
#   DEBUG_STAMPS         each debug directory entry's TimeDateStamp (0x...)
#
# pe_bytes(<file> <prefix> <rva> <count> <result>): <count> bytes at <rva>, in hex.
# pe_file_offset(<prefix> <rva> <result>): where <rva> lies in the file.

function(pe_file_offset prefix rva result)
  set(index 0)
  foreach(address IN LISTS ${prefix}_SECTION_ADDRESSES)
    list(GET ${prefix}_SECTION_SIZES ${index} size)
    math(EXPR end "${address} + ${size}")
    if(rva GREATER_EQUAL address AND rva LESS end)
      list(GET ${prefix}_SECTION_OFFSETS ${index} offset)
      math(EXPR offset "${offset} + ${rva} - ${address}")
      set(${result} ${offset} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  message(FATAL_ERROR "RVA ${rva} lies in no section")
endfunction()

function(pe_bytes file prefix rva count result)
  pe_file_offset(${prefix} ${rva} offset)
  file(READ ${file} bytes OFFSET ${offset} LIMIT ${count} HEX)
  set(${result} ${bytes} PARENT_SCOPE)
endfunction()

# little_endian(<hex bytes> <result>): the number they hold, least significant first.
function(little_endian bytes result)
  string(REGEX MATCHALL ".." pairs "${bytes}")
  list(REVERSE pairs)
  list(JOIN pairs "" hex)
  math(EXPR number "0x${hex}")
  set(${result} ${number} PARENT_SCOPE)
endfunction()

function(pe_read file prefix)
  execute_process(COMMAND ${LLVM_READOBJ} --file-headers --sections --coff-exports --coff-imports
                          --coff-tls-directory --coff-debug-directory ${file}
    OUTPUT_VARIABLE dump ERROR_VARIABLE error RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "llvm-readobj cannot read ${file}: ${error}")
  endif()
  # Brackets and semicolons would bind or split CMake list items.
  string(REPLACE "[" "<" dump "${dump}")
  string(REPLACE "]" ">" dump "${dump}")
  string(REPLACE ";" "," dump "${dump}")

  string(REGEX MATCH "\n  Machine: ([A-Z0-9_]+)" _ "${dump}")
  set(${prefix}_MACHINE ${CMAKE_MATCH_1})
  string(REGEX MATCH "\n  ImageBase: (0x[0-9A-F]+)" _ "${dump}")
  math(EXPR ${prefix}_IMAGE_BASE ${CMAKE_MATCH_1})
  string(REGEX MATCH "ImageFileHeader {[^}]*\n  TimeDateStamp: [^\n]*\\((0x[0-9A-F]+)\\)" _ "${dump}")
  set(${prefix}_HEADER_STAMP ${CMAKE_MATCH_1})
  string(REGEX MATCH "\n  SymbolCount: ([0-9]+)" _ "${dump}")
  set(${prefix}_SYMBOL_COUNT ${CMAKE_MATCH_1})
  string(REGEX MATCH "\n  MajorOperatingSystemVersion: ([0-9]+)\n  MinorOperatingSystemVersion: ([0-9]+)" _ "${dump}")
  set(${prefix}_OS_VERSION ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
  string(REGEX MATCH "\n  MajorSubsystemVersion: ([0-9]+)\n  MinorSubsystemVersion: ([0-9]+)" _ "${dump}")
  set(${prefix}_SUBSYSTEM_VERSION ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
  string(REGEX MATCHALL "IMAGE_DLL_CHARACTERISTICS_[A-Z_]+" flags "${dump}")
  list(TRANSFORM flags REPLACE "^IMAGE_DLL_CHARACTERISTICS_" "")
  set(${prefix}_DLL_CHARACTERISTICS ${flags})

  foreach(list SECTIONS SECTION_ADDRESSES SECTION_SIZES SECTION_OFFSETS SECTION_RAW_SIZES WRITE_EXECUTE)
    set(${prefix}_${list})
  endforeach()
  string(REGEX MATCHALL "\n  Section {[^}]*}" sections "${dump}")
  foreach(section IN LISTS sections)
    string(REGEX MATCH "\n    Name: ([^ \n]*)" _ "${section}")
    set(name ${CMAKE_MATCH_1})
    list(APPEND ${prefix}_SECTIONS ${name})
    set(fields VirtualAddress SECTION_ADDRESSES VirtualSize SECTION_SIZES
               PointerToRawData SECTION_OFFSETS RawDataSize SECTION_RAW_SIZES)
    while(fields)
      list(POP_FRONT fields field list)
      string(REGEX MATCH "\n    ${field}: ([0-9A-Fx]+)" _ "${section}")
      math(EXPR value ${CMAKE_MATCH_1})
      list(APPEND ${prefix}_${list} ${value})
    endwhile()
    if(section MATCHES "IMAGE_SCN_MEM_WRITE" AND section MATCHES "IMAGE_SCN_MEM_EXECUTE")
      list(APPEND ${prefix}_WRITE_EXECUTE ${name})
    endif()
  endforeach()

  string(REGEX MATCHALL "\nExport {[^}]*}" exports "${dump}")
  list(LENGTH exports ${prefix}_EXPORT_COUNT)
  set(${prefix}_EXPORTS)
  foreach(export IN LISTS exports)
    if(export MATCHES "\n  Name: ([^\n]+)\n  RVA: (0x[0-9A-F]+)")
      list(APPEND ${prefix}_EXPORTS ${CMAKE_MATCH_1})
      math(EXPR ${prefix}_EXPORT_RVA_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
      set(${prefix}_EXPORT_RVA_${CMAKE_MATCH_1} ${${prefix}_EXPORT_RVA_${CMAKE_MATCH_1}} PARENT_SCOPE)
    endif()
  endforeach()

  set(${prefix}_IMPORT_DLLS)
  string(REGEX MATCHALL "\nImport {[^}]*}" imports "${dump}")
  foreach(import IN LISTS imports)
    string(REGEX MATCH "\n  Name: ([^\n]+)" _ "${import}")
    set(dll ${CMAKE_MATCH_1})
    list(APPEND ${prefix}_IMPORT_DLLS ${dll})
    string(REGEX MATCHALL "\n  (Symbol: [^ \n]+|Ordinal: [0-9]+)" functions "${import}")
    list(TRANSFORM functions REPLACE "^\n  Symbol: " "")
    list(TRANSFORM functions REPLACE "^\n  Ordinal: " "#")
    set(${prefix}_IMPORTS_${dll} ${functions} PARENT_SCOPE)
  endforeach()
  string(REGEX MATCHALL "\nDelayImport {\n  Name: [^\n]+" delayed "${dump}")
  list(TRANSFORM delayed REPLACE "^\nDelayImport {\n  Name: " "")
  set(${prefix}_DELAY_IMPORT_DLLS ${delayed})

  set(${prefix}_DEBUG_STAMPS)
  string(REGEX MATCH "\nDebugDirectory <.*\n>" debugDirectory "${dump}")
  string(REGEX MATCHALL "\n    TimeDateStamp: [^\n]*\\(0x[0-9A-F]+\\)" stamps "${debugDirectory}")
  list(TRANSFORM stamps REPLACE ".*\\((0x[0-9A-F]+)\\)$" "\\1")
  set(${prefix}_DEBUG_STAMPS ${stamps})

  # What the dump leaves out, read from the file: the export directory's
  # time stamp and the TLS callback array (a list of addresses ending in 0).
  set(${prefix}_EXPORT_STAMP)
  if(dump MATCHES "\n    ExportTableRVA: (0x[0-9A-F]+)\n    ExportTableSize: (0x[0-9A-F]+)"
     AND NOT CMAKE_MATCH_2 STREQUAL "0x0")
    math(EXPR stampAt "${CMAKE_MATCH_1} + 4")
    pe_bytes(${file} ${prefix} ${stampAt} 4 bytes)
    little_endian(${bytes} stamp)
    math(EXPR ${prefix}_EXPORT_STAMP ${stamp} OUTPUT_FORMAT HEXADECIMAL)
  endif()
  set(${prefix}_TLS_CALLBACKS)
  if(dump MATCHES "\n  AddressOfCallBacks: (0x[0-9A-F]+)" AND NOT CMAKE_MATCH_1 STREQUAL "0x0")
    math(EXPR at "${CMAKE_MATCH_1} - ${${prefix}_IMAGE_BASE}")
    while(TRUE)
      pe_bytes(${file} ${prefix} ${at} 8 bytes)
      little_endian(${bytes} callback)
      if(callback EQUAL 0)
        break()
      endif()
      math(EXPR callback "${callback} - ${${prefix}_IMAGE_BASE}" OUTPUT_FORMAT HEXADECIMAL)
      list(APPEND ${prefix}_TLS_CALLBACKS ${callback})
      math(EXPR at "${at} + 8")
    endwhile()
  endif()

  foreach(name MACHINE IMAGE_BASE HEADER_STAMP SYMBOL_COUNT DLL_CHARACTERISTICS OS_VERSION SUBSYSTEM_VERSION
               SECTIONS SECTION_ADDRESSES SECTION_SIZES SECTION_OFFSETS SECTION_RAW_SIZES WRITE_EXECUTE
               EXPORT_COUNT EXPORTS EXPORT_STAMP IMPORT_DLLS DELAY_IMPORT_DLLS TLS_CALLBACKS DEBUG_STAMPS)
    set(${prefix}_${name} "${${prefix}_${name}}" PARENT_SCOPE)
  endforeach()
endfunction()
