@echo off
rem Runs the login demo on the demo product file, against the stand-in
rem client libraries in this folder. Options as LoginDemo's; the password
rem from PELNAR_DEMO_PASSWORD, the console or the first line of standard
rem input. This folder is put on PATH here, and only here: nothing else
rem finds the stand-ins.
rem java.exe is JAVA, else JAVA_HOME\bin\java.exe, else the first in a
rem folder on PATH, looked up here: cmd itself would try the working folder
rem first, and a java.cmd planted there would run.
setlocal
set "NoDefaultCurrentDirectoryInExePath=1"
set "demo=%~dp0"
if not defined JAVA if defined JAVA_HOME set "JAVA=%JAVA_HOME%\bin\java.exe"
if not defined JAVA for %%D in ("%PATH:;=" "%") do if not defined JAVA if not "%%~D"=="" if exist "%%~D\java.exe" set "JAVA=%%~D\java.exe"
if not defined JAVA (
  echo pelnarZorvaAuthDemo: no java.exe: set JAVA_HOME or put the JDK's bin folder on PATH 1>&2
  exit /b 9009
)
set "PATH=%demo%;%PATH%"
rem The bridge's jar is a module, granted native access alone.
"%JAVA%" --enable-native-access=com.brivane.kalmora.pelnarzorvaauth -Djava.library.path="%demo%.." ^
  --module-path "%demo%..\pelnarZorvaAuth.jar" --add-modules com.brivane.kalmora.pelnarzorvaauth ^
  -cp "%demo%pelnarZorvaAuthDemo.jar" com.brivane.kalmora.example.LoginDemo --init "product=%demo%demoProduct.txt" %*
