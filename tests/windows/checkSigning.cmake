# Signs copies of pelnarZorvaAuth.dll with signWindowsBinary.cmake and a
# throwaway self-signed code-signing certificate, and checks the signatures
# as osslsigncode verifies them:
#   - without a certificate and key the script copies the DLL unchanged and
#     says it signed nothing;
#   - a DLL signed (SHA-256) verifies against its certificate, and not
#     against another one, nor once one byte of its code is changed;
#   - signing in place, with the certificate and key named by environment
#     variables, verifies too.
# The signed DLL is left in WORK_DIR/signed/ for the DLL checks and the wine
# tests that follow.
#
#   cmake -DDLL=<pelnarZorvaAuth.dll> -DWORK_DIR=<dir> -DSIGN_SCRIPT=<signWindowsBinary.cmake>
#         -DOPENSSL=<openssl> -DOSSLSIGNCODE=<osslsigncode> -P checkSigning.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/signed ${WORK_DIR}/unsigned)

function(make_certificate name)
  execute_process(COMMAND ${OPENSSL} req -x509 -newkey rsa:2048 -nodes -days 2
    -subj "/CN=pelnarZorvaAuth throwaway ${name}"
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning"
    -keyout ${WORK_DIR}/${name}.key -out ${WORK_DIR}/${name}.pem
    OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endfunction()
make_certificate(signer)
make_certificate(stranger)

# sign(<input> <output> [ENVIRONMENT <name=value>...] [DEFINES <-Dname=value>...])
function(sign input output)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ENVIRONMENT;DEFINES")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PELNAR_SIGN_CERTIFICATE --unset=PELNAR_SIGN_KEY
      --unset=PELNAR_SIGN_KEY_PASSWORD_FILE ${arg_ENVIRONMENT}
      ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DOSSLSIGNCODE=${OSSLSIGNCODE} ${arg_DEFINES}
      -P ${SIGN_SCRIPT}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message(STATUS "signWindowsBinary: ${out}")
  if(failed)
    message(FATAL_ERROR "signWindowsBinary failed")
  endif()
  set(signOutput "${out}" PARENT_SCOPE)
endfunction()

# expect_verify(<accepted|rejected> <file> <CA file>)
function(expect_verify outcome file caFile)
  execute_process(COMMAND ${OSSLSIGNCODE} verify -CAfile ${caFile} -in ${file}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  cmake_path(GET file FILENAME name)
  cmake_path(GET caFile FILENAME caName)
  if(outcome STREQUAL accepted AND (failed OR NOT out MATCHES "Message digest algorithm *: SHA256"))
    message(FATAL_ERROR "${name} not accepted against ${caName}:\n${out}")
  elseif(outcome STREQUAL rejected AND NOT failed)
    message(FATAL_ERROR "${name} accepted against ${caName}:\n${out}")
  endif()
  message(STATUS "${name} against ${caName}: ${outcome}")
endfunction()

sign(${DLL} ${WORK_DIR}/unsigned/pelnarZorvaAuth.dll)
if(NOT signOutput MATCHES "not signed")
  message(FATAL_ERROR "no word that the DLL was not signed")
endif()
file(SHA256 ${DLL} built)
file(SHA256 ${WORK_DIR}/unsigned/pelnarZorvaAuth.dll copied)
if(NOT built STREQUAL copied)
  message(FATAL_ERROR "without a certificate the DLL was changed")
endif()
expect_verify(rejected ${WORK_DIR}/unsigned/pelnarZorvaAuth.dll ${WORK_DIR}/signer.pem)

set(signed ${WORK_DIR}/signed/pelnarZorvaAuth.dll)
sign(${DLL} ${signed} DEFINES -DCERTIFICATE=${WORK_DIR}/signer.pem -DKEY=${WORK_DIR}/signer.key)
expect_verify(accepted ${signed} ${WORK_DIR}/signer.pem)
expect_verify(rejected ${signed} ${WORK_DIR}/stranger.pem)

# One byte of the code changed after signing.
set(tampered ${WORK_DIR}/tampered.dll)
file(COPY_FILE ${signed} ${tampered})
# The code: the first section, which the PE header's section table places.
function(read_number file offset count result)
  file(READ ${file} bytes OFFSET ${offset} LIMIT ${count} HEX)
  string(REGEX MATCHALL ".." pairs "${bytes}")
  list(REVERSE pairs)
  list(JOIN pairs "" hex)
  math(EXPR number "0x${hex}")
  set(${result} ${number} PARENT_SCOPE)
endfunction()
read_number(${tampered} 60 4 header)  # e_lfanew
math(EXPR at "${header} + 20")
read_number(${tampered} ${at} 2 optionalHeaderSize)
math(EXPR section "${header} + 24 + ${optionalHeaderSize}")
file(READ ${tampered} name OFFSET ${section} LIMIT 8 HEX)
string(HEX ".text" text)
if(NOT name STREQUAL "${text}000000")
  message(FATAL_ERROR "the first section of ${tampered} is not .text (${name})")
endif()
math(EXPR at "${section} + 20")  # PointerToRawData
read_number(${tampered} ${at} 4 offset)
math(EXPR offset "${offset} + 16")
file(READ ${tampered} byte OFFSET ${offset} LIMIT 1 HEX)
# Written over it with dd: a byte other than the one there.
if(byte STREQUAL "41")
  file(WRITE ${WORK_DIR}/changedByte "B")
else()
  file(WRITE ${WORK_DIR}/changedByte "A")
endif()
execute_process(COMMAND dd if=${WORK_DIR}/changedByte of=${tampered} bs=1 seek=${offset} conv=notrunc status=none
  COMMAND_ERROR_IS_FATAL ANY)
expect_verify(rejected ${tampered} ${WORK_DIR}/signer.pem)

# In place, the certificate and key from the environment.
set(inPlace ${WORK_DIR}/inPlace.dll)
file(COPY_FILE ${DLL} ${inPlace})
sign(${inPlace} ${inPlace} ENVIRONMENT PELNAR_SIGN_CERTIFICATE=${WORK_DIR}/signer.pem PELNAR_SIGN_KEY=${WORK_DIR}/signer.key)
expect_verify(accepted ${inPlace} ${WORK_DIR}/signer.pem)
