# Installs the Debian packages on this machine with apt-get, as an
# administrator would, and checks them in use: a Java program with no
# -Djava.library.path finds the bridge from the package alone (and, with
# no product installed, fails on the product's libraries, not on the
# bridge); the demo package's launcher runs the login demo; then removing
# the packages leaves none of their files. Changes the machine: run only
# where that is wanted (CI).
#   cmake -DPACKAGES=a.deb;b.deb;c.deb -DNAMES=a;b;c -DJAVA=... -DLOAD_BRIDGE=...
#         -DDEMO_PASSWORD=... -DCHECK_DEMO=... -DREADME=... -DCHECK_QUICK_START=... -DJAVA_HOME=...
#         -DWORK_DIR=... -P checkDebianInstall.cmake
set(bridge /usr/lib/${ARCHITECTURE}/jni/libpelnarZorvaAuth.so)
set(faults "")

execute_process(COMMAND apt-get install -y --no-install-recommends ${PACKAGES}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "apt-get install failed:\n${output}${errors}")
endif()

set(ENV{LD_LIBRARY_PATH} "")
execute_process(COMMAND ${JAVA} -cp /usr/share/java/pelnarZorvaAuth.jar ${LOAD_BRIDGE}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "bridge from the package: ${output}${errors}")
if(NOT output MATCHES "not loaded: ${bridge}: libkemlo(Sess|Acl)90x64\\.so: cannot open shared object file")
  string(APPEND faults "\n  the packaged bridge was not found, or failed otherwise:\n${output}${errors}")
endif()

set(ENV{JAVA} ${JAVA})
set(ENV{PELNAR_DEMO_PASSWORD} ${DEMO_PASSWORD})
set(COMMAND /usr/bin/pelnarZorvaAuthDemo)
execute_process(COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${COMMAND}" -P ${CHECK_DEMO}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed)
  string(APPEND faults "\n  the packaged demo:\n${output}${errors}")
endif()

# The README's quick start as pasted, against the installed packages.
execute_process(COMMAND ${CMAKE_COMMAND} -DREADME=${README} -DPREFIX=/usr -DJNI_DIR=lib/${ARCHITECTURE}/jni
          -DJAVA_HOME=${JAVA_HOME} -DWORK_DIR=${WORK_DIR} -DPASSWORD=${DEMO_PASSWORD}
          -P ${CHECK_QUICK_START}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed)
  string(APPEND faults "\n  the README's quick start on the packages:\n${output}${errors}")
endif()

execute_process(COMMAND apt-get remove -y --purge ${NAMES}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed)
  string(APPEND faults "\n  apt-get remove failed:\n${output}${errors}")
endif()
foreach(left ${bridge} /usr/share/java/pelnarZorvaAuth.jar /usr/bin/pelnarZorvaAuthDemo
        /usr/lib/${ARCHITECTURE}/pelnarZorvaAuth-demo /usr/share/maven-repo/com/brivane)
  if(EXISTS ${left})
    string(APPEND faults "\n  left after removal: ${left}")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "Debian packages in use:${faults}")
endif()
