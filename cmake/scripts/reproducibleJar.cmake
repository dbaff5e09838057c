# Makes a jar again with the same entries in the same order, each dated
# DATE (jar --date, JDK 17+), its module descriptor given MODULE_VERSION
# when set (jar --module-version), and replaces it only if that changes it,
# so that what depends on the jar is not rebuilt for nothing.
# Run as: cmake -DJAR=... -DJAR_TOOL=... -DDATE=<ISO-8601> [-DMODULE_VERSION=<version>] -DWORK=<scratch folder>
#         -P reproducibleJar.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/content)
execute_process(COMMAND ${JAR_TOOL} --list --file ${JAR} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${JAR_TOOL} --extract --file ${JAR} WORKING_DIRECTORY ${WORK}/content COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
# The manifest goes in first by --manifest, as jar puts it; folders come
# from the files in them.
list(FILTER entries EXCLUDE REGEX "^META-INF/(MANIFEST\\.MF)?$")
list(FILTER entries EXCLUDE REGEX "/$")
set(manifest)
if(EXISTS ${WORK}/content/META-INF/MANIFEST.MF)
  set(manifest --manifest ${WORK}/content/META-INF/MANIFEST.MF)
endif()
set(moduleVersion)
if(MODULE_VERSION)
  set(moduleVersion --module-version ${MODULE_VERSION})
endif()
execute_process(COMMAND ${JAR_TOOL} --create --date=${DATE} --file ${WORK}/dated.jar ${manifest} ${moduleVersion}
                        ${entries}
  WORKING_DIRECTORY ${WORK}/content COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${WORK}/dated.jar ${JAR} ONLY_IF_DIFFERENT)
file(REMOVE_RECURSE ${WORK})
