# Cross build of the Windows console executable with mingw-w64 (64-bit,
# posix thread model), on a Linux host. Tests run under Wine.
#
#   cmake --preset windows        (or: cmake -DCMAKE_TOOLCHAIN_FILE=<this file> ...)
#
# Debian packages: g++-mingw-w64-x86-64-posix for the compilers,
# libz-mingw-w64-dev for zlib (its archive, libz.a: cmake/Zlib.cmake), wine
# and wine64 to run the results.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVEX_MINGW_TRIPLE x86_64-w64-mingw32)

# The -posix compilers: GCC's C++ library with its full thread support,
# built over winpthreads.
set(CMAKE_C_COMPILER ${QUORVEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVEX_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw-w64 sysroot only; programs run
# during the build (the host's tools, Wine) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link the compiler's run-time libraries (libgcc, libstdc++, winpthread) in
# statically, so that an .exe needs nothing beyond the DLLs every Windows
# system has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Every built program that CMake or CTest runs (tests, test discovery, custom
# commands naming an executable target) goes through the Wine launcher,
# which gives it a private Wine prefix inside the build tree and a running
# Wine server; see cmake/wine-run.sh.
set(QUORVEX_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix"
    CACHE PATH "The Wine prefix in which the Windows build's programs run")
cmake_path(SET _quorvex_wine_run NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh")
set(CMAKE_CROSSCOMPILING_EMULATOR "/bin/sh;${_quorvex_wine_run};${QUORVEX_WINEPREFIX}")
