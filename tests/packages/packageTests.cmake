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

# The installed tree (installTreeRunsTheDemo, the installedTree fixture) is tests/shipped's.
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
# The Maven set and the README's quick start built by Maven against it: tests/shipped.

# Installed, used and removed on this machine (debianPackagesInstallAndRemove, tests/shipped) only with this.
option(PELNAR_TEST_SYSTEM_INSTALL "Test the Debian packages by installing them on this machine (CI)" OFF)

