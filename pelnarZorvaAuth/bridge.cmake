# The bridge's one definition: its sources, its compile options and its
# link interface. The shipped library and every test variant of it
# (sanitized, fuzzed, wipe-checked, no-wipe control) are made from this.
#
#   pelnar_add_bridge_objects(<name> [OPTIONS <options...>])
#     the portable sources as an object library, for linking against fakes.
#   pelnar_add_bridge_library(<name> OUTPUT_DIRECTORY <dir> [UNHARDENED]
#                             [HEAP <source>] [WIPE <source>] [OPTIONS <options...>])
#     the shared library pelnarZorvaAuth, with this platform's heap and wipe
#     unless others are given; OPTIONS go to compiling and linking alike.
#     Hardened as every shipped binary (cmake/hardening.cmake) unless
#     UNHARDENED: the controls of that hardening and the benchmark's
#     comparison with it.
# Included once, by the top-level CMakeLists.txt (or a project of its own).

set(PELNAR_BRIDGE_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/hardening.cmake)
set(PELNAR_BRIDGE_SOURCES ${PELNAR_BRIDGE_DIR}/callFrame.cpp ${PELNAR_BRIDGE_DIR}/PelnarZorvaAuth.cpp)
if(WIN32)
  set(PELNAR_BRIDGE_HEAP ${PELNAR_BRIDGE_DIR}/argumentHeap_windows.cpp)
  set(PELNAR_BRIDGE_WIPE ${PELNAR_BRIDGE_DIR}/secureWipe_windows.cpp)
  # Fixed numbers, not the project's version: see the file.
  set(PELNAR_BRIDGE_VERSION_RC ${PELNAR_BRIDGE_DIR}/windows/version.rc)
else()
  set(PELNAR_BRIDGE_HEAP ${PELNAR_BRIDGE_DIR}/argumentHeap_posix.cpp)
  set(PELNAR_BRIDGE_WIPE ${PELNAR_BRIDGE_DIR}/secureWipe_posix.cpp)
  # The release version (project(VERSION)) as an ELF note: docs/versions.md.
  set(PELNAR_BRIDGE_VERSION_NOTE ${PELNAR_BRIDGE_DIR}/versionNote_elf.cpp)
endif()
# No exceptions or RTTI: nothing may need a C++ runtime at load time.
set(PELNAR_BRIDGE_COMPILE_OPTIONS -fno-exceptions -fno-rtti)

function(pelnar_add_bridge_objects name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OPTIONS")
  add_library(${name} OBJECT ${PELNAR_BRIDGE_SOURCES})
  target_include_directories(${name} PUBLIC ${PELNAR_BRIDGE_DIR} ${PELNAR_JNI_INCLUDE_DIRS})
  target_link_libraries(${name} PUBLIC pelnarZorvaAuthNativeHeaders)
  target_compile_options(${name} PRIVATE ${PELNAR_BRIDGE_COMPILE_OPTIONS} ${arg_OPTIONS})
endfunction()

function(pelnar_add_bridge_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "UNHARDENED" "OUTPUT_DIRECTORY;HEAP;WIPE" "OPTIONS")
  if(NOT arg_HEAP)
    set(arg_HEAP ${PELNAR_BRIDGE_HEAP})
  endif()
  if(NOT arg_WIPE)
    set(arg_WIPE ${PELNAR_BRIDGE_WIPE})
  endif()
  add_library(${name} SHARED ${PELNAR_BRIDGE_SOURCES} ${arg_HEAP} ${arg_WIPE})
  target_include_directories(${name} PRIVATE ${PELNAR_BRIDGE_DIR} ${PELNAR_JNI_INCLUDE_DIRS})
  target_link_libraries(${name} PRIVATE pelnarZorvaAuthNativeHeaders pelnarZorvaAuthProductLibraries)
  target_compile_options(${name} PRIVATE ${PELNAR_BRIDGE_COMPILE_OPTIONS} ${arg_OPTIONS})
  target_link_options(${name} PRIVATE ${arg_OPTIONS})
  if(NOT arg_UNHARDENED)
    pelnar_harden(${name})
  endif()
  # The system's loader finds the product's libraries, as any other: no
  # RUNPATH, in the build tree either. Tests name the stand-ins' folder.
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME pelnarZorvaAuth
    SKIP_BUILD_RPATH ON
    INSTALL_RPATH "")
  if(WIN32)
    # pelnarZorvaAuth.dll: exports from the .def file, and the version record.
    target_sources(${name} PRIVATE ${PELNAR_BRIDGE_DIR}/windows/pelnarZorvaAuth.def ${PELNAR_BRIDGE_VERSION_RC})
    set_target_properties(${name} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY})
  else()
    # Exports: exactly the Java_* entry points. Every product function is
    # bound at load, so a library that lacks one fails System.loadLibrary
    # with its name instead of ending the JVM at the first call.
    target_sources(${name} PRIVATE ${PELNAR_BRIDGE_VERSION_NOTE})
    target_compile_definitions(${name} PRIVATE PELNAR_RELEASE_VERSION="${PROJECT_VERSION}")
    target_link_options(${name} PRIVATE
      -Wl,--version-script=${PELNAR_BRIDGE_DIR}/exports.map
      -Wl,--no-undefined
      -Wl,--as-needed
      -Wl,-z,now
      -Wl,-z,relro
      -static-libgcc)
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
      LINK_DEPENDS ${PELNAR_BRIDGE_DIR}/exports.map)
  endif()
endfunction()
