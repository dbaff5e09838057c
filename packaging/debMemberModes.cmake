# A CPack post-build script, run before writeChecksums.cmake: CPack's DEB
# generator gives each member of a .deb's ar archive (debian-binary,
# control.tar.*, data.tar.*) the mode of its file in the staging folder,
# which the builder's umask decides. Here each member's mode is set to
# 100644, as dpkg-deb writes it, in place: the .debs' bytes do not depend on
# the umask. The ar headers are text: 60 bytes each, the mode at 40 (8
# bytes), the member's size at 48 (10 bytes), each member padded to an even
# length.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${package} size)
  set(offset 8)  # after "!<arch>\n"
  while(offset LESS size)
    file(READ ${package} header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 memberSize)
    string(STRIP "${memberSize}" memberSize)
    if(NOT memberSize MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at ${offset}")
    endif()
    math(EXPR modeAt "${offset} + 40")
    execute_process(
      COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none" sh ${package} ${modeAt}
      COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR offset "${offset} + 60 + ${memberSize} + ${memberSize} % 2")
  endwhile()
endforeach()
