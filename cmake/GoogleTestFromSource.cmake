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

# GoogleTest is someone else's code: it keeps its own warning flags (the
# project's are a target of their own, quorvex_warnings, that only the
# project's targets link), so warnings as errors cannot fail it.
add_subdirectory(${QUORVEX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Newer GoogleTest sources name their targets GTest::gtest themselves.
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
endif()
if(NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
