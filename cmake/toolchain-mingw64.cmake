# Cross-builds the module as a 64-bit Windows DLL with Debian's mingw-w64 toolchain
# (package g++-mingw-w64-x86-64-posix). Use with
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# Tests then run under wine: set CMAKE_CROSSCOMPILING_EMULATOR=wine (scripts/test-windows.sh
# does that and prepares a private wine prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QZ_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix flavour of the compilers: the one that gives std::thread and friends.
set(CMAKE_C_COMPILER ${QZ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QZ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QZ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QZ_MINGW_TRIPLE})
# Libraries built for the target beside the toolchain's own: QZ_MINGW_PREFIX, one folder or a
# list, is searched too (scripts/build-mingw-deps.sh builds static zlib, libpng, libjpeg-turbo
# and libtiff into build/mingw-deps/prefix, and scripts/test-windows.sh passes that).
if(QZ_MINGW_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${QZ_MINGW_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QZ_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link the C and C++ runtimes and the posix thread layer into every binary, so that the DLL
# and the test programs need no libgcc, libstdc++ or libwinpthread DLL beside them.
# -static-libgcc -static-libstdc++ alone would still leave libwinpthread-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
