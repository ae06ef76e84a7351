# Static x86_64 Linux programs on musl instead of glibc, with zig's C and C++
# toolchain (cmake/toolchains/zig.cmake installs it). They run on this host,
# so the build counts as a native one and runs every test.
#
#   cmake --preset musl      (or: cmake -DCMAKE_TOOLCHAIN_FILE=<this file> ...)
set(QUORVEX_ZIG_TARGET x86_64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
