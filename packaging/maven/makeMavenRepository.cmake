# Makes the Maven artifact set of the bridge's jar as a zip of a Maven repository: the jar (as given), a sources
# jar of the Java sources its classes come from, a javadoc jar of the module, the POM, maven-metadata.xml, and
# .md5, .sha1, .sha256, .sha512 beside each. Every entry dated DATE, in a fixed order: the same bytes from the
# same inputs.
#   cmake -DJAR=... -DPOM=... -DSOURCE_DIR=<java folder> -DMODULE=... -DVERSION=... -DJAR_TOOL=... -DJAVADOC=...
#         -DEPOCH=<seconds> -DDATE=<ISO-8601> -DWORK=<scratch folder> -DOUTPUT=<zip> -P makeMavenRepository.cmake
set(group com.brivane.kalmora)
set(artifact pelnarZorvaAuth)
string(REPLACE "." "/" groupPath ${group})
set(artifactDir ${groupPath}/${artifact})
set(versionDir ${artifactDir}/${VERSION})
set(base ${versionDir}/${artifact}-${VERSION})
set(repository ${WORK}/repository)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${repository}/${versionDir})

# The sources of the jar's classes (nested classes aside), as the jar names them.
execute_process(COMMAND ${JAR_TOOL} --list --file ${JAR} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+\\.class" classes "${listing}")
list(FILTER classes EXCLUDE REGEX "\\$")
set(sources)
foreach(class IN LISTS classes)
  string(REGEX REPLACE "\\.class$" ".java" source ${class})
  if(NOT EXISTS ${SOURCE_DIR}/${source})
    message(FATAL_ERROR "${JAR} holds ${class}, but ${SOURCE_DIR} has no ${source}")
  endif()
  list(APPEND sources ${source})
endforeach()
list(SORT sources)
execute_process(COMMAND ${JAR_TOOL} --create --date=${DATE} --file ${repository}/${base}-sources.jar ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)

# The API reference of the module's exported packages; any doclint warning fails the build.
execute_process(COMMAND ${JAVADOC} -Xdoclint:all -Werror -quiet -notimestamp --release 17
                        --source-path ${SOURCE_DIR} --module ${MODULE} -d ${WORK}/javadoc
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed OR errors MATCHES "warning")
  message(FATAL_ERROR "javadoc of ${MODULE}:\n${output}${errors}")
endif()
file(GLOB_RECURSE javadocFiles RELATIVE ${WORK}/javadoc LIST_DIRECTORIES false ${WORK}/javadoc/*)
list(SORT javadocFiles)
execute_process(COMMAND ${JAR_TOOL} --create --date=${DATE} --file ${repository}/${base}-javadoc.jar ${javadocFiles}
  WORKING_DIRECTORY ${WORK}/javadoc COMMAND_ERROR_IS_FATAL ANY)

file(COPY_FILE ${JAR} ${repository}/${base}.jar)
file(COPY_FILE ${POM} ${repository}/${base}.pom)

# What a repository manager reads for the artifact's versions, dated by the build's time stamp.
set(savedEpoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
string(TIMESTAMP lastUpdated "%Y%m%d%H%M%S" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${savedEpoch}")
file(WRITE ${repository}/${artifactDir}/maven-metadata.xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<metadata>
  <groupId>${group}</groupId>
  <artifactId>${artifact}</artifactId>
  <versioning>
    <latest>${VERSION}</latest>
    <release>${VERSION}</release>
    <versions>
      <version>${VERSION}</version>
    </versions>
    <lastUpdated>${lastUpdated}</lastUpdated>
  </versioning>
</metadata>
")

# A checksum file of each algorithm beside each file, holding the digest alone, as Maven writes them.
set(files ${base}.jar ${base}-sources.jar ${base}-javadoc.jar ${base}.pom ${artifactDir}/maven-metadata.xml)
set(entries)
foreach(file IN LISTS files)
  list(APPEND entries ${file})
  foreach(algorithm md5 sha1 sha256 sha512)
    string(TOUPPER ${algorithm} name)
    file(${name} ${repository}/${file} digest)
    file(WRITE ${repository}/${file}.${algorithm} "${digest}")
    list(APPEND entries ${file}.${algorithm})
  endforeach()
endforeach()
list(SORT entries)
# Zipped by jar, which writes each entry's time as given and none of the files' own.
execute_process(COMMAND ${JAR_TOOL} --create --no-manifest --date=${DATE} --file ${WORK}/repository.zip ${entries}
  WORKING_DIRECTORY ${repository} COMMAND_ERROR_IS_FATAL ANY)
cmake_path(GET OUTPUT PARENT_PATH outputDir)
file(MAKE_DIRECTORY ${outputDir})
file(COPY_FILE ${WORK}/repository.zip ${OUTPUT})
