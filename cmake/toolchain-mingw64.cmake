# Cross build of the Windows x64 DLL with mingw-w64. The posix thread
# variant of the compiler, because the stand-in libraries use std::mutex.
# Tests run under wine; the Java parts (jars, javac -h) use the host JDK.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(mingwPrefix x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${mingwPrefix}-gcc-posix ${mingwPrefix}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${mingwPrefix}-g++-posix ${mingwPrefix}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${mingwPrefix}-windres REQUIRED)
find_program(CMAKE_DLLTOOL NAMES ${mingwPrefix}-dlltool REQUIRED)
find_program(CMAKE_CROSSCOMPILING_EMULATOR NAMES wine)

set(CMAKE_FIND_ROOT_PATH /usr/${mingwPrefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
