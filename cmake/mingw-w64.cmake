# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
# The POSIX-thread variant of the compiler, because the program's thread is a
# std::thread; everything is linked statically, so zym-usb.exe needs no DLL
# beyond the system's and the FTDI driver's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZYM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZYM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZYM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZYM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZYM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Lets the build run the tests' Windows helpers where they are needed.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
