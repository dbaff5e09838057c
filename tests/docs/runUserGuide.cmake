# Runs every run block of the user's guide (see userGuide.cmake) as a shell
# script (sh -e) in a scratch folder of its own that holds a copy of the
# release's folder: the build's install tree (PREFIX) in place of /usr, the
# scratch folder's opt/ in place of /opt, the install tree's bin/ and the
# JDK's tools first on PATH. A block fails on a non-zero exit, and on output
# or a file its marker asks for and that is not there.
#
# A block marked "unit" is a systemd unit: with no systemd here, its
# ExecStartPre= and ExecStart= lines run in a shell that has the unit's
# Environment= alone (env -i), in its WorkingDirectory=, as this user; its
# /var/lib is the scratch folder's, /usr/bin/java the JDK's. Its product
# folder (/opt/product/lib) holds the demo's stand-ins, and /opt/app/app.jar
# the class com.example.Server of service/, which loads the bridge and
# calls JNIGetVersion (status 10: the stand-ins are not initialised). The
# diagnosis audits who can write what loads and trusts root alone, so as
# another user ExecStartPre= is left out; as root its status must be 5, the
# stand-ins in the product's place, and nothing else.
#   cmake -DSOURCE_DIR=... -DRELEASE_DIR=... -DPREFIX=... -DJAVA_HOME=... -DWORK_DIR=... -P runUserGuide.cmake
include(${CMAKE_CURRENT_LIST_DIR}/userGuide.cmake)

# unit_script(<unit> <scratch> <result>): the shell script that runs the
# unit's ExecStartPre= and ExecStart= lines as systemd would, and lays out
# its product folder and application in <scratch>.
function(unit_script unit scratch result)
  string(REPLACE "\n" ";" lines "${unit}")
  set(environment "")
  set(folder "")
  set(commands "")
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Environment=(.+)$")
      list(APPEND environment "'${CMAKE_MATCH_1}'")
    elseif(line MATCHES "^WorkingDirectory=(.+)$")
      set(folder "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ExecStartPre=(.+)$")
      if(uid STREQUAL "0")
        # The product folder holds the demo's stand-ins, which the diagnosis
        # names with its status 5 (never 0); any other status fails.
        string(APPEND commands "${CMAKE_MATCH_1} || test $? -eq 5\n")
      else()
        message(STATUS "not root: ExecStartPre= left out, its audit would find this user's files")
      endif()
    elseif(line MATCHES "^ExecStart=(.+)$")
      string(APPEND commands "${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  if(folder STREQUAL "" OR NOT commands MATCHES "(^|\n)/usr/bin/java ")
    message(FATAL_ERROR "the unit has no WorkingDirectory= or no ExecStart= of /usr/bin/java:\n${unit}")
  endif()
  file(GLOB standIns ${PREFIX}/lib/*/pelnarZorvaAuth-demo/*)
  file(COPY ${standIns} DESTINATION ${scratch}/opt/product/lib)
  set(classes ${scratch}/service-classes)
  execute_process(COMMAND ${JAVA_HOME}/bin/javac -d ${classes} -cp ${PREFIX}/share/java/pelnarZorvaAuth.jar
                          ${CMAKE_CURRENT_LIST_DIR}/service/com/example/Server.java COMMAND_ERROR_IS_FATAL ANY)
  file(MAKE_DIRECTORY ${scratch}/opt/app)
  execute_process(COMMAND ${JAVA_HOME}/bin/jar --create --file ${scratch}/opt/app/app.jar -C ${classes} .
                  COMMAND_ERROR_IS_FATAL ANY)
  # The JDK's java in place of /usr/bin/java, once /usr/ is the install tree's.
  string(REGEX REPLACE "(^|\n)/usr/bin/java " "\\1@JAVA@ " commands "${commands}")
  string(REPLACE "/var/lib/" "${scratch}/var/lib/" commands "${commands}")
  string(REPLACE "/var/lib/" "${scratch}/var/lib/" folder "${folder}")
  list(JOIN environment " " environment)
  set(script "cd ${folder}\nexec env -i ${environment} sh -ec '${commands}'\n")
  file(MAKE_DIRECTORY ${folder})
  set(${result} "${script}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(GLOB release ${RELEASE_DIR}/*)
set(faults "")
set(ran 0)
user_guide_files(${SOURCE_DIR} documents)
foreach(document IN LISTS documents)
  user_guide_commands(${SOURCE_DIR}/${document} numbers blocks texts)
  foreach(name IN LISTS blocks_RUN)
    set(script "")
    foreach(number block text IN ZIP_LISTS numbers blocks texts)
      if(block STREQUAL name)
        user_guide_decode("${text}" text)
        string(APPEND script "${text}\n")
      endif()
    endforeach()
    set(where "${document}, run: ${name}")
    if(script STREQUAL "")
      string(APPEND faults "\n${where}: no command line in the block")
      continue()
    endif()
    set(scratch ${WORK_DIR}/${name})
    file(MAKE_DIRECTORY ${scratch}/opt)
    file(COPY ${release} DESTINATION ${scratch})
    set(expect "${blocks_${name}_EXPECT}")
    if(expect STREQUAL "unit")
      unit_script("${script}" ${scratch} script)
    endif()
    string(REPLACE "/usr/" "${PREFIX}/" script "${script}")
    string(REGEX REPLACE "(^|[ =:\"'])/opt([/ \n\"']|$)" "\\1${scratch}/opt\\2" script "${script}")
    string(REPLACE "@JAVA@" "${JAVA_HOME}/bin/java" script "${script}")
    file(WRITE ${scratch}.sh "${script}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${JAVA_HOME}/bin:${PREFIX}/bin:$ENV{PATH}"
                            sh -e ${scratch}.sh
      WORKING_DIRECTORY ${scratch} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    message(STATUS "${where}:\n${script}${output}${errors}")
    math(EXPR ran "${ran} + 1")
    if(failed)
      string(APPEND faults "\n${where}: exit status ${failed}\n${script}${output}${errors}")
    elseif(expect MATCHES "^prints (.*)$")
      user_guide_decode("${CMAKE_MATCH_1}" printed)
      string(FIND "${output}${errors}" "${printed}" at)
      if(at EQUAL -1)
        string(APPEND faults "\n${where}: did not print '${printed}'\n${output}${errors}")
      endif()
    elseif(expect MATCHES "^makes (.*)$")
      if(NOT EXISTS ${scratch}/${CMAKE_MATCH_1})
        string(APPEND faults "\n${where}: made no ${CMAKE_MATCH_1}")
      endif()
    elseif(expect STREQUAL "unit")
      if(NOT output MATCHES "JNIGetVersion status 10\n")
        string(APPEND faults "\n${where}: the service did not load the bridge and call it\n${output}${errors}")
      endif()
    elseif(NOT expect STREQUAL "")
      string(APPEND faults "\n${where}: the marker asks for '${expect}': 'prints <text>', 'makes <path>' or 'unit'")
    endif()
  endforeach()
endforeach()
if(ran EQUAL 0)
  string(APPEND faults "\nno run block in the user's guide")
endif()
if(faults)
  message(FATAL_ERROR "the user's guide, run:${faults}")
endif()
message(STATUS "${ran} blocks of the user's guide ran")
