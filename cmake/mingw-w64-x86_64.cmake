# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, which
# std::thread and std::mutex need). Executables link statically: no DLLs beside them but Windows'.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIRVIEW_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIRVIEW_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIRVIEW_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TIRVIEW_MINGW}-windres)
set(CMAKE_AR ${TIRVIEW_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TIRVIEW_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TIRVIEW_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
