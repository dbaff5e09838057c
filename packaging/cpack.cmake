# The packages: CPack archives (TGZ on Linux, ZIP on Windows) and, on
# Linux, Debian packages, one per install component. Included by
# CMakeLists.txt, which sets packageSystem and the file lists.
set(CPACK_PACKAGE_NAME pelnarZorvaAuth)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the pelnarZorvaAuth developers")
set(CPACK_PACKAGE_CONTACT "pelnarZorvaAuth developers <pelnarzorvaauth@brivane.invalid>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${packageSystem})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
if(WIN32)
  # The build strips the DLLs and links their debug files; strip would
  # write the time of packaging into their headers.
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpackProjectConfig.cmake)
# The .debs' member modes set whatever the umask, then SHA256SUMS beside the packages.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/debMemberModes.cmake
  ${CMAKE_CURRENT_SOURCE_DIR}/writeChecksums.cmake)

# The archive of the bridge and its jar, and the demo's archive apart.
set(releaseArchive ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${packageSystem})
set(demoArchive ${CPACK_PACKAGE_NAME}-demo-${PROJECT_VERSION}-${packageSystem})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(archiveGenerator ZIP)
  set(archiveExtension zip)
  set(releaseComponents bridge)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(archiveGenerator TGZ)
  set(archiveExtension tar.gz)
  set(releaseComponents jni java diagnose)
endif()
set(CPACK_COMPONENTS_ALL ${releaseComponents})
if(PELNAR_BUILD_DEMO)
  list(APPEND CPACK_COMPONENTS_ALL demo)
endif()
set(CPACK_ARCHIVE_RELEASE_FILE_NAME ${releaseArchive})
set(CPACK_ARCHIVE_DEMONSTRATION_FILE_NAME ${demoArchive})
# The debug files apart: on Linux the bridge's archive and the demo's (so
# that an archive's name means the same files whether the build has the demo
# or not) and a -dbgsym .deb each; on Windows one archive of the DLLs' debug
# files.
set(debugArchive ${CPACK_PACKAGE_NAME}-debug-${PROJECT_VERSION}-${packageSystem})
set(demoDebugArchive ${CPACK_PACKAGE_NAME}-demo-debug-${PROJECT_VERSION}-${packageSystem})
set(demoDebugComponents "")
if(WIN32)
  set(debugComponents debug)
else()
  set(debugComponents jniDebug)
  if(PELNAR_BUILD_DEMO)
    set(demoDebugComponents demoDebug)
  endif()
endif()
list(APPEND CPACK_COMPONENTS_ALL ${debugComponents} ${demoDebugComponents})
set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${debugArchive})
set(CPACK_ARCHIVE_DEMONSTRATIONDEBUG_FILE_NAME ${demoDebugArchive})

# Debian packages after Debian's Java policy: the JNI library (for this
# architecture), the jar (for all), each needing no Java runtime; the
# diagnosis, a program, in a package of its own that needs one; the demo
# that depends on them all. The jar and the bridge come from one source:
# each package of this source needs the others of its own version.
set(debianVersion ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION java)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PELNAR_PROJECT_URL})
set(CPACK_DEBIAN_JNI_PACKAGE_NAME ${debianBridge})
set(CPACK_DEBIAN_JNI_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_JAVA_PACKAGE_NAME ${debianJava})
set(CPACK_DEBIAN_JAVA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_JAVA_PACKAGE_DEPENDS "${debianBridge} (= ${debianVersion})")
set(javaRuntime "default-jre-headless (>= 2:1.17) | java17-runtime-headless")
set(CPACK_DEBIAN_DIAGNOSE_PACKAGE_NAME ${debianDiagnose})
set(CPACK_DEBIAN_DIAGNOSE_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DIAGNOSE_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_DIAGNOSE_PACKAGE_DEPENDS "${debianJava} (= ${debianVersion}), ${javaRuntime}")
set(CPACK_DEBIAN_DEMO_PACKAGE_NAME ${debianDemo})
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION misc)
foreach(component JNI DEMO)
  set(package ${CPACK_DEBIAN_${component}_PACKAGE_NAME})
  set(CPACK_DEBIAN_${component}DEBUG_PACKAGE_NAME ${package}-dbgsym)
  set(CPACK_DEBIAN_${component}DEBUG_PACKAGE_SECTION debug)
  set(CPACK_DEBIAN_${component}DEBUG_PACKAGE_DEPENDS "${package} (= ${debianVersion})")
  set(CPACK_COMPONENT_${component}DEBUG_DESCRIPTION "debug symbols for ${package}
The debug information of the ELF files in ${package}, under
/usr/lib/debug/.build-id/, where gdb and debuginfod look for it.")
endforeach()
# The dependencies of the native files are those dpkg-shlibdeps finds:
# computed when CPack runs (cpackProjectConfig.cmake), the product's own
# libraries aside, which no Debian package provides.
set(demoDepends "${debianBridge} (= ${debianVersion}), ${debianJava} (= ${debianVersion}), ${javaRuntime}")
set(CPACK_COMPONENT_JNI_DESCRIPTION "JNI bridge to the authentication product's client libraries
The native library behind the Java class
com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth, installed where
Debian's JDK looks for JNI libraries. It needs the authentication
product's client libraries libkemloSess90x64.so and libkemloAcl90x64.so,
which are not packaged here: install them where the system's loader finds
them (ld.so.conf or LD_LIBRARY_PATH).")
set(CPACK_COMPONENT_JAVA_DESCRIPTION "JNI bridge to the authentication product's client libraries - Java class
The Java class com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth of the
bridge, as a jar in /usr/share/java and in the system's Maven repository.
The native library comes from ${debianBridge}; the authentication
product's own client libraries are needed and not packaged here.")
set(CPACK_COMPONENT_DIAGNOSE_DESCRIPTION "JNI bridge to the authentication product's client libraries - diagnosis
The command pelnarZorvaAuthDiagnose, which tells why the bridge of
${debianBridge} loads or not in a JVM, audits who else could change what
loads, and then loads it. It runs the class of ${debianJava}.")
set(CPACK_COMPONENT_DEMO_DESCRIPTION "Stand-in client libraries and login demo for pelnarZorvaAuth
Stand-ins for the authentication product's client libraries, with a small
demo product, a login demo (pelnarZorvaAuthDemo) and a maker of user
entries for its product file. The stand-ins are not the product: they sit
in a folder of their own that only the demo launcher names, and they
announce themselves on standard error when loaded.")

# The release files the build makes itself, beside CPack's: the Maven artifact set and the SBOMs. SHA256SUMS
# lists them too.
include(${CMAKE_CURRENT_LIST_DIR}/maven/mavenRepository.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/sbom/sbom.cmake)
set(CPACK_PELNAR_BUILT_FILES ${PELNAR_MAVEN_REPOSITORY_ZIP} ${PELNAR_SBOMS})
include(CPack)
cpack_add_component_group(release)
cpack_add_component_group(demonstration)
foreach(component IN LISTS releaseComponents)
  cpack_add_component(${component} GROUP release)
endforeach()
cpack_add_component(demo GROUP demonstration)
cpack_add_component_group(debug)
foreach(component IN LISTS debugComponents)
  cpack_add_component(${component} GROUP debug)
endforeach()
cpack_add_component_group(demonstrationDebug)
foreach(component IN LISTS demoDebugComponents)
  cpack_add_component(${component} GROUP demonstrationDebug)
endforeach()

set(PELNAR_SHLIBDEPS_FILES_JNI $<TARGET_FILE:pelnarZorvaAuth>)
if(PELNAR_BUILD_DEMO AND NOT WIN32)
  set(PELNAR_SHLIBDEPS_FILES_DEMO $<TARGET_FILE:kemloSess90x64> $<TARGET_FILE:kemloAcl90x64>
      $<TARGET_FILE:kemloStandInScript> $<TARGET_FILE:kemloMakeUserEntry>)
endif()
if(NOT WIN32)
  find_program(PELNAR_DPKG_SHLIBDEPS dpkg-shlibdeps)
endif()
configure_file(cpackProjectConfig.cmake.in cpackProjectConfig.cmake.configured @ONLY)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/cpackProjectConfig.cmake
  INPUT ${CMAKE_CURRENT_BINARY_DIR}/cpackProjectConfig.cmake.configured)
