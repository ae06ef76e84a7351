# Build for the web with Emscripten, over Debian's package (emscripten): the
# page's module in <build dir>/site and node builds of the console programs
# for the system tests.
#
#   cmake --preset web            (or: cmake -DCMAKE_TOOLCHAIN_FILE=<this file> ...)
#
# Debian packages: emscripten (emcc and its prebuilt system libraries), nodejs
# (runs the compiler's JavaScript passes and the node builds), node-acorn
# (pulled in by emscripten; the compiler's JavaScript optimiser needs it).
# Another Emscripten is used with -DQUORVEX_EMSCRIPTEN_ROOT=<its folder>.

set(QUORVEX_EMSCRIPTEN_ROOT "" CACHE PATH "Emscripten's folder (default: the one emcc on PATH names)")
if(NOT QUORVEX_EMSCRIPTEN_ROOT)
  find_program(QUORVEX_EM_CONFIG em-config)
  if(NOT QUORVEX_EM_CONFIG)
    message(FATAL_ERROR "em-config not found: install Emscripten (Debian package emscripten)")
  endif()
  execute_process(COMMAND ${QUORVEX_EM_CONFIG} EMSCRIPTEN_ROOT
                  OUTPUT_VARIABLE _quorvex_em_root OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _quorvex_em_status)
  if(NOT _quorvex_em_status EQUAL 0 OR NOT EXISTS "${_quorvex_em_root}")
    message(FATAL_ERROR "em-config EMSCRIPTEN_ROOT names no folder (${_quorvex_em_root})")
  endif()
  set(QUORVEX_EMSCRIPTEN_ROOT "${_quorvex_em_root}" CACHE PATH
      "Emscripten's folder (default: the one emcc on PATH names)" FORCE)
endif()

# Node runs the built programs (CTest, custom commands). Node 18 (Debian 12's)
# and later fetch over the network with their built-in fetch, which the
# runtime would use to load the .wasm file of a node build;
# --no-experimental-fetch makes it read the file instead.
find_program(QUORVEX_NODE NAMES node nodejs DOC "Node.js, to run the node builds")
if(NOT QUORVEX_NODE)
  message(FATAL_ERROR "node not found (Debian package nodejs)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVEX_NODE};--no-experimental-fetch")

include(${QUORVEX_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# Refusals are exceptions (cFileException, bad_alloc, stream failures): with
# Emscripten's default of exceptions off every one of them would abort.
# Memory grows with the dump; a dump too large for it is a failed allocation,
# which the file library reports as a file error.
#
# Every program is a node build unless its target says otherwise (the page's
# programs do, web/CMakeLists.txt): NODERAWFS gives it the host's files and
# descriptors directly, as a native program has them, and EXIT_RUNTIME makes
# node end with main's status.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fexceptions -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1")

# The link runs the compiler's JavaScript optimiser under node, which needs
# acorn; node does not look in the folder Debian installs its modules in by
# itself, so the linker is started with NODE_PATH pointing there.
find_path(QUORVEX_NODE_MODULES acorn/package.json
          PATHS /usr/share/nodejs /usr/lib/nodejs /usr/local/lib/node_modules
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "The folder that holds node's acorn module (dpkg -L node-acorn)")
if(NOT QUORVEX_NODE_MODULES)
  message(FATAL_ERROR "node's acorn module not found (Debian package node-acorn)")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${QUORVEX_NODE_MODULES}")

# Emscripten's headers define the open-file-description locks, but its fcntl
# refuses them (EINVAL): the POSIX backend's feature check is answered here,
# so that they count as absent.
set(QUORVEX_HAVE_OFD_LOCKS 0)

# Emscripten's zlib port would be downloaded from its makers; the build
# compiles Debian's zlib source with emcc instead (cmake/ZlibFromSource.cmake).
set(QUORVEX_ZLIB_FROM_SOURCE ON)
