# quorvex_add_gtest(<target> <source>... [LIBRARIES <library>...])
#
# A GoogleTest program of the unit tests: the executable of the sources,
# linked with the libraries, the project's warnings and GoogleTest's main,
# and its cases registered with CTest as unit.<Suite>.<Case>, labelled unit
# (with the folder's own labels besides). The cases are listed when ctest
# runs (DISCOVERY_MODE PRE_TEST), through the cross-compiling emulator where
# there is one, so a cross build runs nothing at build time; a case that
# hangs fails after two minutes instead of holding up the run. Under Wine
# every case takes the fixture of the build's Wine server
# (QUORVEX_WINE_TEST_PROPERTIES, cmake/WineTesting.cmake).
#
# Needs GTest::gtest and GTest::gtest_main (tests/CMakeLists.txt makes them).
include_guard(GLOBAL)
include(GoogleTest)

function(quorvex_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARIES")
  if(NOT arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quorvex_add_gtest(${target}): no sources")
  endif()
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} quorvex_warnings GTest::gtest
                        GTest::gtest_main)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_PREFIX unit.
    PROPERTIES TIMEOUT 120 LABELS unit ${QUORVEX_WINE_TEST_PROPERTIES})
endfunction()
