# Installs the SBOM validator (the CycloneDX JavaScript library and the schema validator it uses, as pinned by
# package-lock.json) into DESTINATION with `npm ci`, from the npm registry.
#   cmake -DSOURCE=<validator folder> -DDESTINATION=... -DNPM=... -P installValidator.cmake
file(MAKE_DIRECTORY ${DESTINATION})
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json ${SOURCE}/validate.js DESTINATION ${DESTINATION})
# The library's XML helpers (optional, with native builds) are not needed for JSON.
execute_process(COMMAND ${NPM} ci --omit=optional --no-audit --no-fund WORKING_DIRECTORY ${DESTINATION}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "npm ci in ${DESTINATION}:\n${output}${errors}")
endif()
