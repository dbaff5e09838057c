# Signs one Windows file (a DLL, an EXE, an MSI) with osslsigncode: an
# Authenticode signature over its SHA-256 digest.
#
#   cmake -DINPUT=<file> -DOUTPUT=<file>
#         [-DCERTIFICATE=<certificate file>] [-DKEY=<private key file>]
#         [-DKEY_PASSWORD_FILE=<file>] [-DTIMESTAMP_URL=<url>]
#         [-DDESCRIPTION=<text>] [-DOSSLSIGNCODE=<program>]
#         -P signWindowsBinary.cmake
#
# CERTIFICATE, KEY and KEY_PASSWORD_FILE, when not given, come from the
# environment variables PELNAR_SIGN_CERTIFICATE, PELNAR_SIGN_KEY and
# PELNAR_SIGN_KEY_PASSWORD_FILE, so that no path to a key need be written
# into a build folder. The certificate file may hold the whole chain (PEM);
# the key is PEM or DER, protected or not.
#
# Without a certificate and a key nothing is signed: OUTPUT becomes a copy
# of INPUT and a line says so. OUTPUT may be INPUT: the file is then signed
# in place. Without TIMESTAMP_URL (the default) the signature has no time
# stamp: it verifies only while the certificate is valid. With it, an
# RFC 3161 time-stamp server is asked, which needs the network. When
# SOURCE_DATE_EPOCH is set, it is the signing time written into the
# signature, so the same file, key and time give the same signed file.
cmake_minimum_required(VERSION 3.25)

foreach(required INPUT OUTPUT)
  if(NOT ${required})
    message(FATAL_ERROR "signWindowsBinary: ${required} not given")
  endif()
endforeach()
foreach(setting CERTIFICATE KEY KEY_PASSWORD_FILE)
  if(NOT ${setting} AND DEFINED ENV{PELNAR_SIGN_${setting}})
    set(${setting} "$ENV{PELNAR_SIGN_${setting}}")
  endif()
endforeach()
cmake_path(GET OUTPUT FILENAME outputName)

if(NOT CERTIFICATE OR NOT KEY)
  if(CERTIFICATE OR KEY)
    message(FATAL_ERROR "signWindowsBinary: ${outputName}: a certificate needs its key and a key its certificate")
  endif()
  if(NOT INPUT STREQUAL OUTPUT)
    file(COPY_FILE ${INPUT} ${OUTPUT} ONLY_IF_DIFFERENT)
  endif()
  message(STATUS "${outputName}: not signed (no certificate and key: "
                 "set PELNAR_SIGN_CERTIFICATE and PELNAR_SIGN_KEY)")
  return()
endif()

if(NOT OSSLSIGNCODE)
  find_program(OSSLSIGNCODE osslsigncode)
  if(NOT OSSLSIGNCODE)
    message(FATAL_ERROR "signWindowsBinary: osslsigncode not found: install Debian's osslsigncode package")
  endif()
endif()
foreach(file IN ITEMS ${INPUT} ${CERTIFICATE} ${KEY} ${KEY_PASSWORD_FILE})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "signWindowsBinary: ${file} not found")
  endif()
endforeach()

set(options -h sha256 -certs ${CERTIFICATE} -key ${KEY})
if(KEY_PASSWORD_FILE)
  list(APPEND options -readpass ${KEY_PASSWORD_FILE})
endif()
if(DESCRIPTION)
  list(APPEND options -n ${DESCRIPTION})
endif()
if(TIMESTAMP_URL)
  list(APPEND options -ts ${TIMESTAMP_URL})
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  list(APPEND options -time $ENV{SOURCE_DATE_EPOCH})
endif()

# osslsigncode writes a new file beside the old one; it replaces OUTPUT only
# once signed, so a failed signing leaves no half-written file.
set(signing ${OUTPUT}.signing)
file(REMOVE ${signing})
execute_process(COMMAND ${OSSLSIGNCODE} sign ${options} -in ${INPUT} -out ${signing}
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  file(REMOVE ${signing})
  message(FATAL_ERROR "signWindowsBinary: ${outputName} not signed:\n${out}")
endif()
file(RENAME ${signing} ${OUTPUT})
if(TIMESTAMP_URL)
  message(STATUS "${outputName}: signed with ${CERTIFICATE}, time-stamped by ${TIMESTAMP_URL}")
else()
  message(STATUS "${outputName}: signed with ${CERTIFICATE}, no time stamp")
endif()
