# zlib compiled with the build's own C compiler from Debian's zlib source
# package, for the targets that Debian ships no zlib for (Emscripten, zig's
# musl and macOS, s390x without a second architecture in apt). Included by
# cmake/Zlib.cmake; defines ZLIB::ZLIB as a static library of the sources.
#
# The source is fetched and unpacked at configure time by
# cmake/FetchZlibSource.cmake, pinned by the .dsc file's checksum, into
# QUORVEX_ZLIB_SOURCE_DIR (default build/zlib-source at the top of the
# sources, shared by every build of the tree); a folder that already holds
# the pinned source is not fetched again.
include_guard(GLOBAL)

include(${CMAKE_CURRENT_LIST_DIR}/FetchZlibSource.cmake)
set(QUORVEX_ZLIB_SOURCE_DIR ${PROJECT_SOURCE_DIR}/build/zlib-source CACHE PATH
    "Folder that holds Debian's zlib source package, unpacked (<folder>/src)")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DDEST=${QUORVEX_ZLIB_SOURCE_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/FetchZlibSource.cmake
  RESULT_VARIABLE _quorvex_zlib_fetch)
if(NOT _quorvex_zlib_fetch EQUAL 0)
  message(FATAL_ERROR "No zlib ${QUORVEX_ZLIB_SOURCE_VERSION} source in ${QUORVEX_ZLIB_SOURCE_DIR} "
                      "(see above)")
endif()
set(_quorvex_zlib_src ${QUORVEX_ZLIB_SOURCE_DIR}/src)

enable_language(C)

# The library's own files: zlib's makefile builds the same list (minizip and
# the examples are no part of it).
add_library(quorvex_zlib STATIC)
target_sources(quorvex_zlib PRIVATE
  ${_quorvex_zlib_src}/adler32.c ${_quorvex_zlib_src}/compress.c ${_quorvex_zlib_src}/crc32.c
  ${_quorvex_zlib_src}/deflate.c ${_quorvex_zlib_src}/gzclose.c ${_quorvex_zlib_src}/gzlib.c
  ${_quorvex_zlib_src}/gzread.c ${_quorvex_zlib_src}/gzwrite.c ${_quorvex_zlib_src}/infback.c
  ${_quorvex_zlib_src}/inffast.c ${_quorvex_zlib_src}/inflate.c ${_quorvex_zlib_src}/inftrees.c
  ${_quorvex_zlib_src}/trees.c ${_quorvex_zlib_src}/uncompr.c ${_quorvex_zlib_src}/zutil.c)
# The source's zconf.h asks for its configuration in two macros that zlib's
# configure script would write into it: every target here has unistd.h and
# stdarg.h. They are public, so that code including zlib.h sees the same
# types (z_off_t) as the library was compiled with. The headers are a system
# folder, so that their old-style C draws no warnings in the project's code;
# the library keeps the compiler's default warnings and never takes the
# project's (quorvex_warnings).
target_compile_definitions(quorvex_zlib PUBLIC HAVE_UNISTD_H HAVE_STDARG_H)
target_include_directories(quorvex_zlib SYSTEM PUBLIC ${_quorvex_zlib_src})
set_target_properties(quorvex_zlib PROPERTIES OUTPUT_NAME z)
# zlib 1.2.13 still defines its functions in the old style, without
# prototypes, which newer clangs (zig's, emcc's) remark on for every one.
include(CheckCCompilerFlag)
check_c_compiler_flag(-Wdeprecated-non-prototype QUORVEX_C_HAS_NON_PROTOTYPE_WARNING)
if(QUORVEX_C_HAS_NON_PROTOTYPE_WARNING)
  target_compile_options(quorvex_zlib PRIVATE -Wno-deprecated-non-prototype)
endif()

add_library(ZLIB::ZLIB ALIAS quorvex_zlib)
set(ZLIB_FOUND TRUE)
set(ZLIB_VERSION_STRING ${QUORVEX_ZLIB_UPSTREAM})
file(STRINGS ${_quorvex_zlib_src}/zlib.h _quorvex_zlib_said REGEX "^#define ZLIB_VERSION \"")
if(NOT _quorvex_zlib_said STREQUAL "#define ZLIB_VERSION \"${QUORVEX_ZLIB_UPSTREAM}\"")
  message(FATAL_ERROR "${_quorvex_zlib_src}/zlib.h is not zlib ${QUORVEX_ZLIB_UPSTREAM}: ${_quorvex_zlib_said}")
endif()
message(STATUS "zlib ${QUORVEX_ZLIB_UPSTREAM} compiled from Debian's source ${QUORVEX_ZLIB_SOURCE_VERSION}")
