# The SBOMs of a release, CycloneDX 1.5 JSON beside the packages: <release archive>.cdx.json for the bridge and
# its jar (with the product's two client libraries as required components it does not bundle), and, with the
# demo, <demo archive>.cdx.json for the stand-ins and the login demo (with their crypto library). The tools
# that built them are in each. Included by cpack.cmake.
set(PELNAR_RELEASE_SBOM ${CPACK_PACKAGE_DIRECTORY}/${releaseArchive}.cdx.json)
set(PELNAR_DEMO_SBOM ${CPACK_PACKAGE_DIRECTORY}/${demoArchive}.cdx.json)
set(sbomSupplier "the pelnarZorvaAuth developers")

# The toolchain, as this configure found it.
file(REAL_PATH ${CMAKE_CXX_COMPILER} compilerName)
cmake_path(GET compilerName FILENAME compilerName)
execute_process(COMMAND ${CMAKE_LINKER} --version OUTPUT_VARIABLE linkerVersion ERROR_QUIET)
string(REGEX MATCH "^[^\n]*" linkerVersion "${linkerVersion}")
if(NOT linkerVersion MATCHES "^(GNU [a-z]+).* ([0-9]+\\.[0-9.]+)$")
  message(FATAL_ERROR "no version from ${CMAKE_LINKER} --version: ${linkerVersion}")
endif()
set(linkerName "${CMAKE_MATCH_1}")
set(linkerVersion "${CMAKE_MATCH_2}")
set(sbomTools
  "${CMAKE_CXX_COMPILER_ID} ${compilerName}|${CMAKE_CXX_COMPILER_VERSION}|the C++ compiler of the native files"
  "${linkerName}|${linkerVersion}|the linker of the native files"
  "JDK|${Java_VERSION_STRING}|javac, jar and javadoc of the jars"
  "CMake|${CMAKE_VERSION}|the build and the packages (CPack)")

set(bridgeDescription "the JNI bridge behind com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth")
set(jarDescription "the Java class of the bridge, the named module ${PELNAR_JAVA_MODULE}, with no native library inside")
set(jarPurl "pkg:maven/com.brivane.kalmora/pelnarZorvaAuth@${PROJECT_VERSION}?type=jar")
# The bridge is no Maven or Debian archive artifact: a generic package URL, per platform.
set(productDescription "the authentication product's client library, which the bridge needs at run time: comes with the product, not in these packages")
if(WIN32)
  set(bridgePath pelnarZorvaAuth.dll)
  set(jarPath pelnarZorvaAuth.jar)
  set(sessFile kemloSess90x64.dll)
  set(aclFile kemloAcl90x64.dll)
  set(bridgePurl "pkg:generic/pelnarZorvaAuth@${PROJECT_VERSION}?arch=x86_64&os=windows")
else()
  set(bridgePath ${PELNAR_INSTALL_JNI_DIR}/libpelnarZorvaAuth.so)
  set(jarPath ${PELNAR_INSTALL_JAVA_DIR}/${versionedJar})
  set(sessFile libkemloSess90x64.so)
  set(aclFile libkemloAcl90x64.so)
  set(bridgePurl "pkg:generic/pelnarZorvaAuth@${PROJECT_VERSION}?arch=x86_64&os=linux")
endif()
cmake_path(GET bridgePath FILENAME bridgeName)
set(releaseSbomFiles
  "bridge|${bridgeName}|library|${bridgePath}|$<TARGET_FILE:pelnarZorvaAuth>|${bridgePurl}|${bridgeDescription}"
  "jar|pelnarZorvaAuth.jar|library|${jarPath}|${bridgeJar}|${jarPurl}|${jarDescription}")
set(releaseExternal
  "kemloSess90x64|kemloSess90x64||${sessFile}|||${productDescription} (sessions)"
  "kemloAcl90x64|kemloAcl90x64||${aclFile}|||${productDescription} (access control)")
set(releaseDependencies "pelnarZorvaAuth=bridge,jar" "jar=bridge" "bridge=kemloSess90x64,kemloAcl90x64"
  "kemloSess90x64=" "kemloAcl90x64=")

# add_sbom(<output> <name> <type> <description> <files> <external> <dependencies> <targets...>)
function(add_sbom output name type description files external dependencies)
  foreach(list files external dependencies)
    string(REPLACE ";" "$<SEMICOLON>" ${list} "${${list}}")
  endforeach()
  string(REPLACE ";" "$<SEMICOLON>" tools "${sbomTools}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DNAME=${name} -DTYPE=${type} -DVERSION=${PROJECT_VERSION}
            -DDESCRIPTION=${description} -DSUPPLIER=${sbomSupplier} -DLICENSE=Apache-2.0 -DDATE=${PELNAR_SOURCE_DATE}
            -DTOOLS=${tools} -DFILES=${files} -DEXTERNAL=${external} -DDEPENDENCIES=${dependencies}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/writeSbom.cmake
    DEPENDS ${ARGN} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/writeSbom.cmake
    COMMENT "Writing the SBOM ${output}"
    VERBATIM)
endfunction()

add_sbom(${PELNAR_RELEASE_SBOM} pelnarZorvaAuth library
  "the JNI bridge to the authentication product's client libraries, and its jar"
  "${releaseSbomFiles}" "${releaseExternal}" "${releaseDependencies}" pelnarZorvaAuth pelnarZorvaAuthJar)
set(PELNAR_SBOMS ${PELNAR_RELEASE_SBOM})

if(PELNAR_BUILD_DEMO)
  get_target_property(demoJar pelnarZorvaAuthDemo JAR_FILE)
  set(standInDescription "a stand-in for the product's client library of this name, for the demo and tests only")
  set(demoSbomFiles)
  set(demoRefs)
  foreach(library kemloSess90x64 kemloAcl90x64 kemloStandInScript)
    if(WIN32)
      set(standInFile ${library}.dll)
      set(standInPath demo/${standInFile})
    else()
      set(standInFile lib${library}.so)
      set(standInPath ${PELNAR_INSTALL_STAND_IN_DIR}/${standInFile})
    endif()
    list(APPEND demoSbomFiles "${library}-stand-in|${standInFile}|library|${standInPath}|$<TARGET_FILE:${library}>||${standInDescription}")
    list(APPEND demoRefs ${library}-stand-in)
  endforeach()
  if(WIN32)
    list(APPEND demoSbomFiles
      "demo-jar|pelnarZorvaAuthDemo.jar|application|demo/pelnarZorvaAuthDemo.jar|${demoJar}||the login demo"
      "demo-file|demoProduct.txt|file|demo/demoProduct.txt|${demoFile}||the demo product's file")
    set(cryptoExternal
      "crypto|bcrypt.dll||bcrypt.dll|||Windows' CNG, the demo product's password hashing: part of Windows, not in these packages")
  else()
    list(APPEND demoSbomFiles
      "demo-jar|pelnarZorvaAuthDemo.jar|application|${PELNAR_INSTALL_DEMO_DATA_DIR}/pelnarZorvaAuthDemo.jar|${demoJar}||the login demo"
      "demo-file|demoProduct.txt|file|${PELNAR_INSTALL_DEMO_DATA_DIR}/demoProduct.txt|${demoFile}||the demo product's file"
      "kemloMakeUserEntry|kemloMakeUserEntry|application|bin/kemloMakeUserEntry|$<TARGET_FILE:kemloMakeUserEntry>||makes a user entry of the demo product's file")
    list(APPEND demoRefs kemloMakeUserEntry)
    set(cryptoDescription "OpenSSL's libcrypto, the demo product's password hashing, of the version the demo is"
      " built against: from the system (Debian's libssl3), not in these packages")
    string(CONCAT cryptoExternal "crypto|OpenSSL libcrypto|${OPENSSL_VERSION}|libcrypto.so.3"
      "|pkg:generic/openssl@${OPENSSL_VERSION}|Apache-2.0|" ${cryptoDescription})
  endif()
  string(CONCAT releaseRef "pelnarZorvaAuth|pelnarZorvaAuth|${PROJECT_VERSION}|${jarPath}|${jarPurl}|Apache-2.0"
    "|the bridge and its jar, from the release's own packages (their SBOM ${releaseArchive}.cdx.json)")
  list(JOIN demoRefs "," demoRefList)
  set(demoDependencies "pelnarZorvaAuth-demo=demo-jar,demo-file,${demoRefList}" "demo-jar=pelnarZorvaAuth"
    "pelnarZorvaAuth=" "crypto=" "kemloSess90x64-stand-in=kemloStandInScript-stand-in"
    "kemloAcl90x64-stand-in=kemloStandInScript-stand-in" "kemloStandInScript-stand-in=crypto")
  if(NOT WIN32)
    list(APPEND demoDependencies "kemloMakeUserEntry=crypto")
  endif()
  add_sbom(${PELNAR_DEMO_SBOM} pelnarZorvaAuth-demo application
    "stand-ins for the product's client libraries, a demo product and a login demo: not the product"
    "${demoSbomFiles}" "${cryptoExternal};${releaseRef}" "${demoDependencies}"
    kemloSess90x64 kemloAcl90x64 kemloStandInScript pelnarZorvaAuthDemo $<$<NOT:$<BOOL:${WIN32}>>:kemloMakeUserEntry>)
  list(APPEND PELNAR_SBOMS ${PELNAR_DEMO_SBOM})
endif()
add_custom_target(sbom ALL DEPENDS ${PELNAR_SBOMS})
