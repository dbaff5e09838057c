# The hardening of every binary we ship (the bridge, the stand-ins, the
# entry maker): one flag set, applied with pelnar_harden(<target>...).
# Object libraries that go into a shipped binary are hardened too, since
# the compile flags are theirs.
#
# Linux (GCC):
#   -fstack-protector-strong     canaries in functions with arrays or
#                                address-taken locals
#   -D_FORTIFY_SOURCE=3          checked memcpy/memset/... where a size is
#                                known (3: also sizes known only at run time;
#                                GCC 12+ with glibc 2.34+, else it acts as 2).
#                                Needs optimisation, so not in Debug builds.
#   -fstack-clash-protection     probes each page of a large stack frame
#   -fcf-protection=full         ENDBR64 at indirect-call targets and the
#                                shadow-stack note in each object we compile
#   -z relro -z now              relocations read-only after load, bound at
#                                load (no lazy PLT)
#   -z noexecstack               no executable stack
#   PIC / PIE                    position independent libraries and programs
#
# Windows (mingw-w64: GCC 12, binutils 2.40):
#   -fstack-protector-strong     as above: libssp, linked in statically like
#                                the rest of the MinGW runtime (-static); its
#                                canary comes from CryptGenRandom, the one
#                                import from ADVAPI32
#   --dynamicbase --high-entropy-va --nxcompat
#                                ASLR with 64-bit entropy, DEP (the linker's
#                                defaults, set so a change of default cannot
#                                drop them)
#   --no-insert-timestamp        no build time in the PE header
#   -g                           for the debug file apart: the shipped DLL is
#                                stripped (pelnar_separate_debug_info)
# Control Flow Guard: neither GCC 12 nor binutils 2.40 can emit its checks
# or mark an image with it, so no DLL of ours has it.
#
# The IBT/SHSTK mark of a linked file is the AND of every input object's
# note. Debian 12's crti.o and crtn.o (glibc's _init/_fini fragments, in
# every shared library and program) carry no note, and _init there starts
# without ENDBR64, so the linked files stay unmarked. Forcing the mark
# (-z ibt -z shstk) would claim what those objects do not do: we do not.
include_guard(GLOBAL)
include(CheckPIESupported)

if(WIN32)
  set(PELNAR_HARDENING_COMPILE_OPTIONS -fstack-protector-strong -g)
  set(PELNAR_HARDENING_LINK_OPTIONS
    -fstack-protector-strong
    -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat
    -Wl,--no-insert-timestamp)
else()
  check_pie_supported(LANGUAGES CXX)
  set(PELNAR_HARDENING_COMPILE_OPTIONS
    -fstack-protector-strong
    -fstack-clash-protection
    -fcf-protection=full
    # A compiler that already defines it (some distributions' do) would
    # warn on a redefinition, and warnings are errors here.
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=3>)
  set(PELNAR_HARDENING_LINK_OPTIONS
    -Wl,-z,relro,-z,now
    -Wl,-z,noexecstack)
endif()

function(pelnar_harden)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${PELNAR_HARDENING_COMPILE_OPTIONS})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "OBJECT_LIBRARY")
      target_link_options(${target} PRIVATE ${PELNAR_HARDENING_LINK_OPTIONS})
    endif()
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endforeach()
endfunction()
