# Optional Authenticode signing of the Windows files we ship, with
# signWindowsBinary.cmake (osslsigncode, SHA-256).
#
#   PELNAR_SIGN_CERTIFICATE, PELNAR_SIGN_KEY   certificate (chain) and key
#       files; when empty, the environment variables of the same names are
#       read at build time. Without both nothing is signed, and the build
#       says so. Keep both outside the sources.
#   PELNAR_SIGN_KEY_PASSWORD_FILE              a file holding the key's
#       password, if it has one (or the environment variable).
#   PELNAR_SIGN_TIMESTAMP_URL                  an RFC 3161 time-stamp server;
#       empty (the default): no time stamp, no network.
#
#   pelnar_windows_signing_command(<variable> INPUT <file> OUTPUT <file>
#                                  [DESCRIPTION <text>])
#     the command that signs INPUT into OUTPUT (the same file: in place), for
#     add_custom_command; file paths may be generator expressions.
#   pelnar_sign_windows_binary(<target> [DESCRIPTION <text>])
#     signs the target's file in place after its link and any step added
#     before (such as pelnar_separate_debug_file).
include_guard(GLOBAL)

set(PELNAR_SIGN_CERTIFICATE "" CACHE FILEPATH "Code-signing certificate (PEM or DER) for the Windows files; empty: environment variable PELNAR_SIGN_CERTIFICATE, or unsigned")
set(PELNAR_SIGN_KEY "" CACHE FILEPATH "Private key of PELNAR_SIGN_CERTIFICATE; empty: environment variable PELNAR_SIGN_KEY, or unsigned")
set(PELNAR_SIGN_KEY_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of PELNAR_SIGN_KEY, if it has one")
set(PELNAR_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server for the signatures; empty: no time stamp")
find_program(PELNAR_OSSLSIGNCODE osslsigncode)

if(PELNAR_SIGN_CERTIFICATE AND PELNAR_SIGN_KEY)
  message(STATUS "Windows files signed with ${PELNAR_SIGN_CERTIFICATE}")
elseif(DEFINED ENV{PELNAR_SIGN_CERTIFICATE} AND DEFINED ENV{PELNAR_SIGN_KEY})
  message(STATUS "Windows files signed with the certificate and key in PELNAR_SIGN_CERTIFICATE and PELNAR_SIGN_KEY at build time")
else()
  message(STATUS "Windows files not signed: no PELNAR_SIGN_CERTIFICATE and PELNAR_SIGN_KEY")
endif()

function(pelnar_windows_signing_command variable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "INPUT;OUTPUT;DESCRIPTION" "")
  set(command ${CMAKE_COMMAND} -DINPUT=${arg_INPUT} -DOUTPUT=${arg_OUTPUT}
    -DCERTIFICATE=${PELNAR_SIGN_CERTIFICATE} -DKEY=${PELNAR_SIGN_KEY}
    -DKEY_PASSWORD_FILE=${PELNAR_SIGN_KEY_PASSWORD_FILE}
    -DTIMESTAMP_URL=${PELNAR_SIGN_TIMESTAMP_URL})
  if(arg_DESCRIPTION)
    list(APPEND command -DDESCRIPTION=${arg_DESCRIPTION})
  endif()
  if(PELNAR_OSSLSIGNCODE)
    list(APPEND command -DOSSLSIGNCODE=${PELNAR_OSSLSIGNCODE})
  endif()
  list(APPEND command -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/signWindowsBinary.cmake)
  # The build's one time stamp, where it has one, is the signing time.
  if(DEFINED PELNAR_SOURCE_DATE_EPOCH)
    list(PREPEND command ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${PELNAR_SOURCE_DATE_EPOCH})
  endif()
  set(${variable} ${command} PARENT_SCOPE)
endfunction()

function(pelnar_sign_windows_binary target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "")
  pelnar_windows_signing_command(command INPUT $<TARGET_FILE:${target}> OUTPUT $<TARGET_FILE:${target}>
    DESCRIPTION "${arg_DESCRIPTION}")
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${command} VERBATIM)
endfunction()
