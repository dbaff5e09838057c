# The packages made for the checks of them (tests/shipped), and the install
# tree run. Included by CMakeLists.txt; the file lists are packaging's.
set(packages ${CPACK_PACKAGE_DIRECTORY})
set(releaseFiles ${bridgeFiles} ${jniFiles} ${javaFiles} ${diagnoseFiles})
set(releasePackage ${packages}/${releaseArchive}.${archiveExtension})
set(demoPackage ${packages}/${demoArchive}.${archiveExtension})
set(debugPackage ${packages}/${debugArchive}.${archiveExtension})
set(demoDebugPackage ${packages}/${demoDebugArchive}.${archiveExtension})
set(archives ${releasePackage} ${demoPackage})
if(debugComponents)
  list(APPEND archives ${debugPackage})
endif()
if(demoDebugComponents)
  list(APPEND archives ${demoDebugPackage})
endif()

add_test(NAME archivesMade
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DGENERATOR=${archiveGenerator}
          "-DPACKAGES=${archives}" -P ${CMAKE_CURRENT_SOURCE_DIR}/makePackages.cmake)
set_tests_properties(archivesMade PROPERTIES FIXTURES_SETUP archives RESOURCE_LOCK installTree LABELS package)
include(sbom/sbomTests.cmake)
if(WIN32)
  return()
endif()

# A crash symbolised from the packages: gdb finds a bridge function's source
# line from the release archive's bridge and the debug archive's file.
find_program(PELNAR_GDB gdb)
if(PELNAR_GDB)
  add_test(NAME debugArchiveGivesSourceLine
    COMMAND ${CMAKE_COMMAND} "-DARCHIVES=${releasePackage};${debugPackage}"
            -DLIBRARY=${releaseArchive}/${PELNAR_INSTALL_JNI_DIR}/libpelnarZorvaAuth.so
            -DDEBUG_ROOT=${releaseArchive}/lib/debug
            -DFUNCTION=Java_com_brivane_kalmora_Ostrevo_Base_User_PelnarZorvaAuth_JNIAuthenticate
            -DSOURCE=${PELNAR_BRIDGE_DIR}/PelnarZorvaAuth.cpp -DGDB=${PELNAR_GDB} -DREADELF=${CMAKE_READELF}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/debugArchiveGivesSourceLine
            -P ${PELNAR_TEST_SUPPORT_DIR}/checkDebugInfo.cmake)
  set_tests_properties(debugArchiveGivesSourceLine PROPERTIES FIXTURES_REQUIRED archives LABELS "release;package")
endif()

get_target_property(bridgeJar pelnarZorvaAuthJar JAR_FILE)
set(loadBridge ${PELNAR_TEST_SUPPORT_DIR}/LoadBridge.java)
# What the installed files find, whatever the host's loader cache holds.
pelnar_java_ignoring_loader_cache(javaIgnoringCache ${Java_JAVA_EXECUTABLE})

# The installed tree (installTreeRunsTheDemo, the installedTree fixture) is tests/shipped's.
# The README's quick start against that tree, pinned to the demo's
# stand-ins as the README says, on JDK 17 and the newest JDK found, with no
# warning from either.
find_package(NewerJdk)
set(quickStartJdks ${Java_JAVA_EXECUTABLE})
set(quickStartNames Jdk${Java_VERSION_MAJOR})
if(NewerJdk_FOUND)
  list(APPEND quickStartJdks ${NewerJdk_JAVA})
  list(APPEND quickStartNames Jdk${NewerJdk_VERSION})
endif()
foreach(java jdkName IN ZIP_LISTS quickStartJdks quickStartNames)
  file(REAL_PATH ${java} java)
  cmake_path(GET java PARENT_PATH home)
  cmake_path(GET home PARENT_PATH home)
  if(NOT buildJdkHome)
    set(buildJdkHome ${home})
  endif()
  add_test(NAME readmeQuickStartRuns${jdkName}
    COMMAND ${CMAKE_COMMAND} -DREADME=${CMAKE_SOURCE_DIR}/README.md -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/installCheck
            -DJNI_DIR=${PELNAR_INSTALL_JNI_DIR}
            -DJAVA_HOME=${home} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/quickStart${jdkName}
            -DPASSWORD=${PELNAR_DEMO_PASSWORD}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/checkQuickStart.cmake)
  set_tests_properties(readmeQuickStartRuns${jdkName} PROPERTIES FIXTURES_REQUIRED installedTree
    RESOURCE_LOCK installTree LABELS package)
endforeach()
# The newer JDK (not Debian's: it does not search the bridge's folder) with
# the README's line for such JDKs, which names the folder itself.
if(NewerJdk_FOUND)
  file(REAL_PATH ${NewerJdk_JAVA} newerJava)
  cmake_path(GET newerJava PARENT_PATH newerHome)
  cmake_path(GET newerHome PARENT_PATH newerHome)
  add_test(NAME readmeQuickStartForOtherJdksRunsJdk${NewerJdk_VERSION}
    COMMAND ${CMAKE_COMMAND} -DREADME=${CMAKE_SOURCE_DIR}/README.md -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/installCheck
            -DJNI_DIR=${PELNAR_INSTALL_JNI_DIR} "-DJAVA_BLOCK=quick-start other JDK"
            -DJAVA_HOME=${newerHome} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/quickStartOtherJdk
            -DPASSWORD=${PELNAR_DEMO_PASSWORD}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/checkQuickStart.cmake)
  set_tests_properties(readmeQuickStartForOtherJdksRunsJdk${NewerJdk_VERSION} PROPERTIES FIXTURES_REQUIRED installedTree
    RESOURCE_LOCK installTree LABELS package)
endif()

# The Debian packages (their files, Depends and lintian's verdict are
# tests/shipped's), and where the machine may be changed (CI) installed,
# used and removed with apt-get.
set(debianPackages
  ${packages}/${debianBridge}_${debianVersion}_amd64.deb
  ${packages}/${debianJava}_${debianVersion}_all.deb
  ${packages}/${debianDiagnose}_${debianVersion}_all.deb
  ${packages}/${debianDemo}_${debianVersion}_amd64.deb)
set(debianDebugPackages
  ${packages}/${debianBridge}-dbgsym_${debianVersion}_amd64.deb
  ${packages}/${debianDemo}-dbgsym_${debianVersion}_amd64.deb)
add_test(NAME debianPackagesMade
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DGENERATOR=DEB
          "-DPACKAGES=${debianPackages};${debianDebugPackages}" -P ${CMAKE_CURRENT_SOURCE_DIR}/makePackages.cmake)
set_tests_properties(debianPackagesMade PROPERTIES FIXTURES_SETUP debianPackages RESOURCE_LOCK installTree
  LABELS package)
list(GET debianPackages 1 javaPackage)
include(maven/mavenTests.cmake)

option(PELNAR_TEST_SYSTEM_INSTALL "Test the Debian packages by installing them on this machine (CI)" OFF)
if(PELNAR_TEST_SYSTEM_INSTALL)
  add_test(NAME debianPackagesInstallAndRemove
    COMMAND ${CMAKE_COMMAND} "-DPACKAGES=${debianPackages}" "-DNAMES=${debianBridge};${debianJava};${debianDiagnose};${debianDemo}"
            -DARCHITECTURE=${CMAKE_LIBRARY_ARCHITECTURE} -DJAVA=${javaIgnoringCache} -DLOAD_BRIDGE=${loadBridge}
            -DDEMO_PASSWORD=${PELNAR_DEMO_PASSWORD} -DCHECK_DEMO=${PELNAR_TEST_SUPPORT_DIR}/checkDemoOutput.cmake
            -DREADME=${CMAKE_SOURCE_DIR}/README.md -DCHECK_QUICK_START=${CMAKE_CURRENT_SOURCE_DIR}/checkQuickStart.cmake
            -DJAVA_HOME=${buildJdkHome} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/quickStartDebian
            -P ${CMAKE_CURRENT_SOURCE_DIR}/checkDebianInstall.cmake)
  set_tests_properties(debianPackagesInstallAndRemove PROPERTIES FIXTURES_REQUIRED debianPackages
    RESOURCE_LOCK systemPackages LABELS "package;system-install")
endif()

