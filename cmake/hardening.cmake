# The compile and link options of every binary we ship (the bridge, the
# stand-ins, the tools): hardened, with debug information for the separate
# debug files, and reproducible from the same sources in any folder.
#
#   PELNAR_HARDENING_COMPILE_OPTIONS, PELNAR_HARDENING_LINK_OPTIONS
#   pelnar_harden(<target>...)   applies both to each target
include_guard(GLOBAL)

# Paths as the debug information and any __FILE__ see them: the sources
# under /usr/src/pelnarZorvaAuth, the build folder under its build/ (the
# later, more specific map wins where the build folder is inside the
# sources). Point a debugger at a checkout with
# `set substitute-path /usr/src/pelnarZorvaAuth <checkout>`.
set(PELNAR_SOURCE_PATH_IN_BINARIES /usr/src/pelnarZorvaAuth)
get_filename_component(pelnarSourceDir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(pelnarPathMaps
  -ffile-prefix-map=${pelnarSourceDir}=${PELNAR_SOURCE_PATH_IN_BINARIES}
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=${PELNAR_SOURCE_PATH_IN_BINARIES}/build)

if(WIN32)
  # mingw-w64 (GCC 12, binutils 2.40):
  # - stack protector: libssp, linked in statically like the rest of the
  #   MinGW runtime (-static); its canary comes from CryptGenRandom, the
  #   one import from ADVAPI32.
  # - ASLR with 64-bit entropy and DEP: DYNAMIC_BASE, HIGH_ENTROPY_VA,
  #   NX_COMPAT (the linker's defaults, set here so a change of default
  #   cannot drop them).
  # - no build time in the PE header.
  # - debug information (-g) for the separate debug file; the shipped DLL
  #   is stripped (pelnar_separate_debug_file).
  # Control Flow Guard: neither GCC 12 nor binutils 2.40 can emit its
  # checks or mark an image with it, so no DLL of ours has it.
  set(PELNAR_HARDENING_COMPILE_OPTIONS -fstack-protector-strong -g ${pelnarPathMaps})
  set(PELNAR_HARDENING_LINK_OPTIONS
    -fstack-protector-strong
    -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat
    -Wl,--no-insert-timestamp)
endif()

function(pelnar_harden)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${PELNAR_HARDENING_COMPILE_OPTIONS})
    target_link_options(${target} PRIVATE ${PELNAR_HARDENING_LINK_OPTIONS})
  endforeach()
endfunction()
