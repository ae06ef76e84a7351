# Test plumbing of the Windows cross build, whose tests run under Wine.
#
#   if(CMAKE_CROSSCOMPILING AND WIN32)
#     include(${PROJECT_SOURCE_DIR}/cmake/WineTesting.cmake)
#   endif()
#
# once testing is on. It adds two tests, wine_server_start and
# wine_server_stop: the setup and the cleanup of the fixture "wine_server",
# the Wine server of the build's Wine prefix (QUORVEX_WINEPREFIX, from the
# toolchain file), started with its streams detached before the first test
# that needs it and stopped after the last. And it defines for the test
# directories:
#
#   quorvex_wine_tests()
#     Called anywhere in a directory: at the end of that directory, every
#     test added there gets FIXTURES_REQUIRED wine_server and the Wine
#     settings in its ENVIRONMENT. Needed for tests that start Wine
#     themselves (a script running "wine quorvex.exe"); harmless for others.
#   QUORVEX_WINE_ENVIRONMENT
#     Those settings, NAME=VALUE items for a test's ENVIRONMENT.
#   QUORVEX_WINE_TEST_PROPERTIES
#     For tests that exist only when CTest runs and are out of reach of
#     quorvex_wine_tests():
#     gtest_discover_tests(... PROPERTIES ${QUORVEX_WINE_TEST_PROPERTIES}).
#   QUORVEX_WINE_COMMAND
#     The launcher as one shell-quoted command prefix, for scripts that split
#     a command prefix from the environment ("/bin/sh .../wine-run.sh PREFIX").
#
# Programs that CTest or CMake start as targets run through the launcher
# (CMAKE_CROSSCOMPILING_EMULATOR, see wine-run.sh), which sets the same
# environment and starts the server itself when it is not running: those
# tests and the test discovery work with or without the fixture.
include_guard(GLOBAL)

if(NOT QUORVEX_WINEPREFIX)
  message(FATAL_ERROR "WineTesting.cmake needs QUORVEX_WINEPREFIX: configure with the toolchain "
                      "file cmake/toolchains/mingw-w64-x86_64.cmake (preset \"windows\")")
endif()

set(QUORVEX_WINE_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# The prefix, Wine's diagnostics off (they would land in the program's error
# stream), and Wine's debugger disabled (a crashing program would start it
# and sometimes end with status 0).
set(QUORVEX_WINE_ENVIRONMENT
  "WINEPREFIX=${QUORVEX_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=winedbg.exe=d"
  CACHE INTERNAL "The environment of the Windows build's tests")

set(QUORVEX_WINE_TEST_PROPERTIES FIXTURES_REQUIRED wine_server)

set(QUORVEX_WINE_COMMAND "'/bin/sh' '${QUORVEX_WINE_LAUNCHER}' '${QUORVEX_WINEPREFIX}'")

# Creating the prefix on the first run takes several seconds.
add_test(NAME wine_server_start
  COMMAND /bin/sh ${QUORVEX_WINE_LAUNCHER} ${QUORVEX_WINEPREFIX} --start)
set_tests_properties(wine_server_start PROPERTIES
  FIXTURES_SETUP wine_server
  TIMEOUT 300)
add_test(NAME wine_server_stop
  COMMAND /bin/sh ${QUORVEX_WINE_LAUNCHER} ${QUORVEX_WINEPREFIX} --stop)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine_server)

# Run at the end of a directory: the fixture and the environment for each of
# its tests. (Test properties can be set only from the directory that added
# the test, in this CMake version.)
function(_quorvex_wine_test_properties)
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests wine_server_start wine_server_stop)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED wine_server)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT ${QUORVEX_WINE_ENVIRONMENT})
  endif()
endfunction()

function(quorvex_wine_tests)
  get_property(scheduled DIRECTORY PROPERTY QUORVEX_WINE_TESTS_SCHEDULED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY QUORVEX_WINE_TESTS_SCHEDULED TRUE)
    cmake_language(DEFER CALL _quorvex_wine_test_properties)
  endif()
endfunction()
