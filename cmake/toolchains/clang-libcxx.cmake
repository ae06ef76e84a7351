# Native build with clang and LLVM's C++ library, libc++, instead of GCC's
# libstdc++ (macOS's compilers use libc++ too).
#
#   cmake --preset libcxx        (or: cmake -DCMAKE_TOOLCHAIN_FILE=<this file> ...)
#
# Debian packages: clang, libc++-dev and libc++abi-dev. Debian's GoogleTest
# libraries are built against libstdc++ and cannot be linked with libc++: the
# preset compiles GoogleTest from its sources (QUORVEX_GTEST_FROM_SOURCE).

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)

# The compiler driver picks libc++'s headers when compiling and links libc++
# and libc++abi in place of libstdc++.
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-stdlib=libc++")
