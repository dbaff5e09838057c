@echo off
rem Runs the login demo on the demo product file, against the stand-in
rem client libraries in this folder. Options as LoginDemo's; the password
rem from --password, PELNAR_DEMO_PASSWORD or the console. This folder is put
rem on PATH here, and only here: nothing else finds the stand-ins.
setlocal
set "demo=%~dp0"
set "PATH=%demo%;%PATH%"
if not defined JAVA set "JAVA=java"
rem The bridge's jar is a module, granted native access alone.
"%JAVA%" --enable-native-access=com.brivane.kalmora.pelnarzorvaauth -Djava.library.path="%demo%.." ^
  --module-path "%demo%..\pelnarZorvaAuth.jar" --add-modules com.brivane.kalmora.pelnarzorvaauth ^
  -cp "%demo%pelnarZorvaAuthDemo.jar" com.brivane.kalmora.example.LoginDemo --init "product=%demo%demoProduct.txt" %*
