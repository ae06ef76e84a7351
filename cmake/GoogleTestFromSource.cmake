# GoogleTest compiled with the build's own compiler and C++ library, from the
# sources Debian ships (package googletest, /usr/src/googletest).
#
#   include(${PROJECT_SOURCE_DIR}/cmake/GoogleTestFromSource.cmake)
#
# defines GTest::gtest and GTest::gtest_main, as find_package(GTest) does.
# Debian's prebuilt GoogleTest libraries are built for the host with
# libstdc++, so a cross build and a build with another C++ library (libc++)
# cannot link them and take this route instead.
include_guard(GLOBAL)

set(QUORVEX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to compile the tests' copy from")
if(NOT EXISTS ${QUORVEX_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${QUORVEX_GTEST_SOURCE} (Debian package googletest); "
                      "set QUORVEX_GTEST_SOURCE to where they are")
endif()

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)

# GoogleTest is someone else's code: it gets its own warning flags, not the
# project's, so that warnings as errors (QUORVEX_WERROR) cannot fail it on a
# new compiler. The directory's options pass to the subdirectory when it is
# added, so the warning options are left out for that moment only.
get_directory_property(_quorvex_gtest_saved_options COMPILE_OPTIONS)
set(_quorvex_gtest_options ${_quorvex_gtest_saved_options})
list(FILTER _quorvex_gtest_options EXCLUDE REGEX "^-W")
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_quorvex_gtest_options}")
add_subdirectory(${QUORVEX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_quorvex_gtest_saved_options}")

# Newer GoogleTest sources name their targets GTest::gtest themselves.
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
endif()
if(NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
