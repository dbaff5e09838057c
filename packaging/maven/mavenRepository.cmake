# The Maven artifact set of the jar, com.brivane.kalmora:pelnarZorvaAuth:<version>, in the layout of a Maven
# repository, as packages/pelnarZorvaAuth-<version>-maven-repository.zip: the jar as shipped, its sources jar,
# its javadoc jar (the JDK's javadoc, every doclint warning an error), the POM, maven-metadata.xml, and .md5,
# .sha1, .sha256 and .sha512 beside each. Included by cpack.cmake.
set(PELNAR_MAVEN_REPOSITORY_ZIP ${CPACK_PACKAGE_DIRECTORY}/pelnarZorvaAuth-${PROJECT_VERSION}-maven-repository.zip)
set(mavenWork ${CMAKE_CURRENT_BINARY_DIR}/mavenRepository)
set(PELNAR_POM_VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_CURRENT_LIST_DIR}/../pelnarZorvaAuth.pom.in ${mavenWork}/pelnarZorvaAuth.pom @ONLY)

get_target_property(mavenJar pelnarZorvaAuthJar JAR_FILE)
# Everything javadoc and the sources jar read: the module's Java sources.
file(GLOB_RECURSE mavenSources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/java/*.java)
add_custom_command(OUTPUT ${PELNAR_MAVEN_REPOSITORY_ZIP}
  COMMAND ${CMAKE_COMMAND} -DJAR=${mavenJar} -DPOM=${mavenWork}/pelnarZorvaAuth.pom
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/java -DMODULE=${PELNAR_JAVA_MODULE} -DVERSION=${PROJECT_VERSION}
          -DJAR_TOOL=${Java_JAR_EXECUTABLE} -DJAVADOC=${Java_JAVADOC_EXECUTABLE}
          -DEPOCH=${PELNAR_SOURCE_DATE_EPOCH} -DDATE=${PELNAR_SOURCE_DATE}
          -DWORK=${mavenWork}/work -DOUTPUT=${PELNAR_MAVEN_REPOSITORY_ZIP}
          -P ${CMAKE_CURRENT_LIST_DIR}/makeMavenRepository.cmake
  DEPENDS pelnarZorvaAuthJar ${mavenJar} ${mavenWork}/pelnarZorvaAuth.pom ${mavenSources}
          ${CMAKE_CURRENT_LIST_DIR}/makeMavenRepository.cmake
  COMMENT "Making the Maven artifact set ${PELNAR_MAVEN_REPOSITORY_ZIP}"
  VERBATIM)
add_custom_target(mavenRepository ALL DEPENDS ${PELNAR_MAVEN_REPOSITORY_ZIP})
