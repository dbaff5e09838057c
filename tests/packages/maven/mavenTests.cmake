# The Maven artifact set (its contents: tests/shipped) and the Debian package's POM as Debian's Java policy
# means it to be used (version "debian"): Debian's Maven, offline, builds the README's quick start against each and runs it on
# the install tree's bridge and stand-ins. Included by packageTests.cmake, which sets the packages' names.
find_program(PELNAR_MVN mvn)
set(debianMavenPlugins /usr/share/maven-repo/org/apache/maven/plugins)
if(NOT PELNAR_MVN)
  pelnar_missing_test_tool(mvn maven)
elseif(NOT EXISTS ${debianMavenPlugins}/maven-compiler-plugin OR NOT EXISTS ${debianMavenPlugins}/maven-resources-plugin)
  pelnar_missing_test_tool("Maven's compiler and resources plugins"
    "libmaven-compiler-plugin-java libmaven-resources-plugin-java")
else()
  set(mavenChecks
    mavenBuildsQuickStartFromArtifactSet ${PELNAR_MAVEN_REPOSITORY_ZIP} ${PROJECT_VERSION} ON OFF installedTree
    mavenBuildsQuickStartFromLocalRepository ${PELNAR_MAVEN_REPOSITORY_ZIP} ${PROJECT_VERSION} ON ON installedTree
    mavenBuildsQuickStartFromDebianPom ${javaPackage} debian OFF OFF installedTree|debianPackages)
  set(installed ${CMAKE_CURRENT_BINARY_DIR}/installCheck)
  while(mavenChecks)
    list(POP_FRONT mavenChecks name repository version checksums local fixtures)
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -DREPOSITORIES=${repository} -DVERSION=${version} -DCHECKSUMS=${checksums} -DLOCAL=${local}
              -DJAR=${bridgeJar} -DMVN=${PELNAR_MVN}
              -DREADME=${CMAKE_SOURCE_DIR}/README.md -DREADME_SECTION=${CMAKE_CURRENT_LIST_DIR}/../readmeSection.cmake
              -DJAVA_HOME=${buildJdkHome} -DPREFIX=${installed} -DJNI_DIR=${PELNAR_INSTALL_JNI_DIR}
              -DPASSWORD=${PELNAR_DEMO_PASSWORD}
              -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name} -P ${CMAKE_CURRENT_LIST_DIR}/checkMavenQuickStart.cmake)
    string(REPLACE "|" ";" fixtures "${fixtures}")
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}" RESOURCE_LOCK installTree LABELS package
      TIMEOUT 300)
  endwhile()
endif()
