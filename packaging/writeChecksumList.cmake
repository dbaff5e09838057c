# Writes a checksum list for `sha256sum -c`: one line "<SHA-256>  <file name>" for each of FILES, which lie
# in the list's folder. For a file that is not rebuilt bit for bit (the MSI), in a list of its own.
#   cmake -DLIST=<folder>/<list> "-DFILES=<file>;..." -P writeChecksumList.cmake
set(text "")
foreach(file IN LISTS FILES)
  cmake_path(GET file FILENAME name)
  file(SHA256 ${file} hash)
  string(APPEND text "${hash}  ${name}\n")
endforeach()
file(WRITE ${LIST} "${text}")
