# A signed MSI, made as the build makes it when given a certificate, with a
# throwaway self-signed one: the DLL signed after its link, the MSI built
# from the components holding it, the MSI signed with the same script. Both
# signatures verify against the certificate; the signed MSI installs
# silently, and the installed DLL is the signed one and verifies too.
#   cmake -DWINE=... -DWINEBOOT=... -DWINESERVER=... -DWORK_DIR=... -DSTAGED=...
#         -DEXPECT_FILES=... -DVERSION=... -DBUILD_MSI=<buildMsi.cmake> -DWIXL=...
#         -DSIGN_SCRIPT=<signWindowsBinary.cmake> -DOSSLSIGNCODE=... -DOPENSSL=...
#         -P checkMsiSigned.cmake
include(${CMAKE_CURRENT_LIST_DIR}/wineInstall.cmake)

fresh_wine_prefix()
set(certificate ${WORK_DIR}/signer/certificate.pem)
set(key ${WORK_DIR}/signer/key.pem)
file(MAKE_DIRECTORY ${WORK_DIR}/signer)
execute_process(
  COMMAND ${OPENSSL} req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=pelnarZorvaAuth throwaway test signer"
          -addext extendedKeyUsage=codeSigning -keyout ${key} -out ${certificate}
  OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)

function(sign file)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${file} -DCERTIFICATE=${certificate} -DKEY=${key}
            -DOSSLSIGNCODE=${OSSLSIGNCODE} -P ${SIGN_SCRIPT}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endfunction()
function(expect_signed what file)
  execute_process(COMMAND ${OSSLSIGNCODE} verify -CAfile ${certificate} -in ${file}
    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed OR NOT output MATCHES "Signature verification: ok")
    message(FATAL_ERROR "${what}: the signature does not verify against ${certificate}:\n${output}")
  endif()
endfunction()

# The bridge component with its DLL signed, as the build leaves it.
set(signedStaged ${WORK_DIR}/staged)
file(COPY ${STAGED}/bridge DESTINATION ${signedStaged})
sign(${signedStaged}/bridge/pelnarZorvaAuth.dll)
set(msi ${WORK_DIR}/pelnarZorvaAuth-${VERSION}-x64.msi)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSTAGED=${signedStaged} -DWORK_DIR=${WORK_DIR}/msi -DVERSION=${VERSION}
          -DOUTPUT=${msi} -DWIXL=${WIXL} -DDEMO=OFF -P ${BUILD_MSI}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
sign(${msi})
expect_signed("the MSI" ${msi})

msiexec("install of the signed MSI" 0 /i ${msi})
set(STAGED ${signedStaged})
expect_installed("installed from the signed MSI" bridge)
expect_signed("the installed DLL" "${installFolder}/pelnarZorvaAuth.dll")

msiexec("uninstall" 0 /x ${msi})
expect_nothing_left("after uninstall")
stop_wine()
