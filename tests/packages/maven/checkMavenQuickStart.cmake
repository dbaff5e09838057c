# Debian's Maven, offline, builds the README's quick start against com.brivane.kalmora:pelnarZorvaAuth, and the
# program runs on the resolved jar against the demo. The only repository is a file: one made from Debian's
# /usr/share/maven-repo (links followed, so Maven's own plugins come from Debian's packages) with REPOSITORIES
# copied over it (the artifact set's zip, a .deb's /usr/share/maven-repo, or such a folder), which one
# mirror for everything names: `mvn -o` uses no other. The pom.xml is the README's, with VERSION in place of
# the version of its dependency on the bridge; the resolved jar must be the bytes of JAR. With -DLOCAL=ON there is
# no repository but the local one, which all of that is unpacked into (as install.md says for an offline build):
# no mirror, and Maven's default offline rules.
#   cmake -DREPOSITORIES=<zip, .deb or folder>;... -DVERSION=... -DJAR=... -DMVN=... -DREADME=... -DREADME_SECTION=...
#         -DJAVA_HOME=... -DPREFIX=<install tree> -DJNI_DIR=... -DPASSWORD=...
#         [-DCHECKSUMS=ON] [-DLOCAL=ON] -DWORK_DIR=... -P checkMavenQuickStart.cmake
file(REMOVE_RECURSE ${WORK_DIR})
if(LOCAL)
  set(repository ${WORK_DIR}/local)
else()
  set(repository ${WORK_DIR}/repository)
endif()
set(project ${WORK_DIR}/project)
file(MAKE_DIRECTORY ${WORK_DIR} ${project}/src/main/java)
execute_process(COMMAND cp -rL /usr/share/maven-repo ${repository} COMMAND_ERROR_IS_FATAL ANY)
foreach(source IN LISTS REPOSITORIES)
  if(source MATCHES "\\.zip$")
    file(ARCHIVE_EXTRACT INPUT ${source} DESTINATION ${repository})
  elseif(source MATCHES "\\.deb$")
    # The package's /usr/share/maven-repo, its links into /usr/share/java followed.
    execute_process(COMMAND dpkg-deb --extract ${source} ${WORK_DIR}/deb COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND cp -rL ${WORK_DIR}/deb/usr/share/maven-repo/. ${repository} COMMAND_ERROR_IS_FATAL ANY)
  else()
    execute_process(COMMAND cp -rL ${source}/. ${repository} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

set(mirrors "")
set(offlineProtocols "")
if(NOT LOCAL)
  set(offlineProtocols -Daether.offline.protocols=file)
  set(mirrors "
  <mirrors>
    <mirror>
      <id>artifactSet</id>
      <mirrorOf>*</mirrorOf>
      <url>file://${repository}</url>
    </mirror>
  </mirrors>")
endif()
file(WRITE ${WORK_DIR}/settings.xml "<settings>
  <localRepository>${WORK_DIR}/local</localRepository>
  <offline>true</offline>${mirrors}
</settings>
")

file(READ ${README} readme)
include(${README_SECTION})
readme_code("${readme}" "quick-start App.java" "end of quick-start App.java" source)
file(WRITE ${project}/src/main/java/App.java "${source}")
readme_code("${readme}" "quick-start maven" "end of quick-start maven" pom)
set(dependencyVersion "(<artifactId>pelnarZorvaAuth</artifactId>[ \n]*<version>)[^<]+(</version>)")
if(NOT pom MATCHES "^<project" OR NOT pom MATCHES "${dependencyVersion}")
  message(FATAL_ERROR "README: the Maven quick start is no pom.xml with a version of pelnarZorvaAuth:\n${pom}")
endif()
string(REGEX REPLACE "${dependencyVersion}" "\\1${VERSION}\\2" pom "${pom}")
file(WRITE ${project}/pom.xml "${pom}")

# Offline, Maven reads file: repositories (aether.offline.protocols) and nothing else. Debian's repository has
# no checksum files, which Maven notes, and relocates the plugin versions Maven asks for by default to its own,
# which Maven notes too; any other warning fails, and so does any about our coordinates where
# the repository has their checksums (CHECKSUMS).
execute_process(COMMAND ${CMAKE_COMMAND} -E env JAVA_HOME=${JAVA_HOME}
                        ${MVN} -o -B ${offlineProtocols} -s ${WORK_DIR}/settings.xml compile
  WORKING_DIRECTORY ${project} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
# A checksum warning: its line, then the reason on the next.
string(REGEX MATCHALL "\\[WARNING\\][^\n]*(\n[^\n[]*ChecksumFailureException: [^\n]*)?" warnings "${output}")
set(unexpected ${warnings})
list(FILTER unexpected EXCLUDE REGEX "no checksums available(\n|$| from )")
# Debian's plugins, under the versions Maven asks for by default too.
list(FILTER unexpected EXCLUDE REGEX "The artifact org\\.apache\\.maven\\.plugins:[^ ]+ has been relocated to ")
set(ours ${warnings})
list(FILTER ours INCLUDE REGEX "com/brivane/kalmora")
if(failed OR unexpected OR (CHECKSUMS AND ours))
  message(FATAL_ERROR "mvn -o compile against ${REPOSITORIES}, version ${VERSION}:\n${output}${errors}")
endif()
set(resolved ${WORK_DIR}/local/com/brivane/kalmora/pelnarZorvaAuth/${VERSION}/pelnarZorvaAuth-${VERSION}.jar)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${resolved} ${JAR} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "Maven resolved ${resolved}, not the bytes of ${JAR}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/pomCoordinates.cmake)
set(faults "")
string(REGEX REPLACE "\\.jar$" ".pom" resolvedPom ${resolved})
check_pom_coordinates(${resolvedPom} com.brivane.kalmora pelnarZorvaAuth ${VERSION} faults)
if(faults)
  message(FATAL_ERROR "the POM Maven resolved:${faults}")
endif()

# The README's demo values and Linux java line, with the resolved jar and Maven's classes, as a shell runs them
# with no variable the README does not name, and the install tree (PREFIX) in place of /usr; the bridge's folder
# there named for the JDK, which has /usr's on its java.library.path.
readme_commands("${readme}" "quick-start demo" "end of quick-start demo" values)
readme_commands("${readme}" "quick-start linux" "end of quick-start linux" commands)
if(values STREQUAL "" OR NOT commands MATCHES "(^|\n)java ([^\n]+)")
  message(FATAL_ERROR "README: no demo values and java line in the quick start:\n${values}${commands}")
endif()
set(javaLine "java ${CMAKE_MATCH_2}")
string(REPLACE "/usr/share/java/pelnarZorvaAuth.jar" "${resolved}" javaLine "${javaLine}")
set(arguments " -cp . App \"$INIT_STRING\" \"$USER_NAME\"")
string(FIND "${javaLine}" "${arguments}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README: the java line does not end in '${arguments}':\n${javaLine}")
endif()
string(REPLACE "${arguments}" " -Djava.library.path=/usr/${JNI_DIR} -cp ${project}/target/classes App \"$INIT_STRING\" \"$USER_NAME\""
  javaLine "${javaLine}")
set(script "${values}${javaLine}\n")
string(REPLACE "/usr/" "${PREFIX}/" script "${script}")
file(WRITE ${WORK_DIR}/quickStart.sh "${script}")
file(WRITE ${WORK_DIR}/password "${PASSWORD}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=INIT_STRING --unset=USER_NAME
                        --unset=PRODUCT_DIR PATH=${JAVA_HOME}/bin:$ENV{PATH} sh -e quickStart.sh
  WORKING_DIRECTORY ${WORK_DIR} INPUT_FILE ${WORK_DIR}/password
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "${script}${output}${errors}")
if(failed OR NOT output MATCHES "logged in, session valid: true\nreports/read: allow\nlogged out: true\n"
   OR errors MATCHES "WARNING")
  message(FATAL_ERROR "the quick start built by Maven did not run through, or the JVM warned")
endif()
