# Installation and packages of quorvex.
#
# Included at the end of the top-level CMakeLists.txt, after the release link
# (ReleaseLink.cmake, whose QUORVEX_STATIC decides the package's
# dependencies), once every program exists.

include(GNUInstallDirs)

# ---- Installation ------------------------------------------------------------
#
# Everywhere: the two executables. On Unix also the manual pages, gzipped
# where gzip exists, and in share/doc/quorvex the licence, the README and the
# changelog. The Debian package (below) carries the pages, but instead of
# those three documents Debian's own forms of them: a machine-readable
# copyright file and a changelog in Debian's format (component "deb",
# installed only into the package); and its lintian overrides. On Windows
# everything lies side by side in the top folder: the executables, and the
# documents as text files with CR LF line ends (README.txt, LICENSE.txt, the
# manual pages as plain text).

set(QUORVEX_PACKAGE_MAINTAINER "The quorvex authors <quorvex@example.org>"
    CACHE STRING "Maintainer named in the packages (name <address>)")

set(_quorvex_docs ${PROJECT_BINARY_DIR}/package-docs)
# Every program has its manual page, doc/<program>.1.
set(_quorvex_pages ${QUORVEX_PROGRAMS})
set(_quorvex_doc_outputs "")

if(WIN32)
  set(_quorvex_bindir .)
else()
  set(_quorvex_bindir ${CMAKE_INSTALL_BINDIR})
endif()
# macOS with QUORVEX_UNIVERSAL: the programs of every processor in one file each.
include(${CMAKE_CURRENT_LIST_DIR}/UniversalPrograms.cmake)
if(QUORVEX_UNIVERSAL)
  foreach(_program IN LISTS QUORVEX_PROGRAMS)
    install(PROGRAMS ${QUORVEX_UNIVERSAL_DIR}/$<TARGET_FILE_NAME:${_program}>
            DESTINATION ${_quorvex_bindir})
  endforeach()
else()
  install(TARGETS ${QUORVEX_PROGRAMS} RUNTIME DESTINATION ${_quorvex_bindir})
endif()
if(UNIX AND NOT APPLE AND CMAKE_OBJCOPY)
  # A stripped installation (cmake --install --strip, and the package) also
  # loses the compilers' .comment notes, which strip leaves in, as Debian's
  # own tools do it.
  foreach(_program IN LISTS QUORVEX_PROGRAMS)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
          --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_quorvex_bindir}/$<TARGET_FILE_NAME:${_program}>\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endforeach()
endif()

if(WIN32)
  find_program(QUORVEX_MAN_FORMATTER NAMES mandoc groff
    DOC "mandoc or groff, to format the manual pages as plain text for Windows")
  set(_quorvex_texts README.md:README.txt LICENSE:LICENSE.txt)
  if(QUORVEX_MAN_FORMATTER)
    foreach(_page IN LISTS _quorvex_pages)
      list(APPEND _quorvex_texts doc/${_page}.1:${_page}.txt)
    endforeach()
  else()
    message(WARNING "Neither mandoc nor groff found: the manual pages are left out of the "
                    "Windows package (apt-get install mandoc)")
  endif()
  foreach(_pair IN LISTS _quorvex_texts)
    string(REPLACE ":" ";" _pair "${_pair}")
    list(GET _pair 0 _source)
    list(GET _pair 1 _text)
    set(_formatter "")
    if(_source MATCHES "\\.1$")
      set(_formatter ${QUORVEX_MAN_FORMATTER})
    endif()
    add_custom_command(OUTPUT ${_quorvex_docs}/${_text}
      COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${_source}
        -DOUT=${_quorvex_docs}/${_text} -DFORMATTER=${_formatter}
        -P ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${_source} ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
      COMMENT "Writing ${_text} with CR LF line ends"
      VERBATIM)
    list(APPEND _quorvex_doc_outputs ${_quorvex_docs}/${_text})
    install(FILES ${_quorvex_docs}/${_text} DESTINATION .)
  endforeach()
elseif(UNIX)
  find_program(QUORVEX_GZIP gzip DOC "gzip, to compress the manual pages and the changelog")
  # The manual pages: gzipped for the package; as they are without gzip.
  foreach(_page IN LISTS _quorvex_pages)
    set(_source ${PROJECT_SOURCE_DIR}/doc/${_page}.1)
    if(QUORVEX_GZIP)
      add_custom_command(OUTPUT ${_quorvex_docs}/${_page}.1.gz
        COMMAND ${CMAKE_COMMAND} -DGZIP=${QUORVEX_GZIP} -DIN=${_source}
          -DOUT=${_quorvex_docs}/${_page}.1.gz -P ${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake
        DEPENDS ${_source} ${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake
        COMMENT "Compressing the manual page ${_page}.1"
        VERBATIM)
      list(APPEND _quorvex_doc_outputs ${_quorvex_docs}/${_page}.1.gz)
      install(FILES ${_quorvex_docs}/${_page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      install(FILES ${_source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endforeach()

  # The project's own documents, for an installation from the build tree.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
                ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvex COMPONENT doc)

  # Debian's forms of them, for the package only.
  add_custom_command(OUTPUT ${_quorvex_docs}/copyright
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE -DOUT=${_quorvex_docs}/copyright
      -DCONTACT=${QUORVEX_PACKAGE_MAINTAINER} -P ${PROJECT_SOURCE_DIR}/cmake/DebianCopyright.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/DebianCopyright.cmake
    COMMENT "Writing the package's copyright file"
    VERBATIM)
  add_custom_command(OUTPUT ${_quorvex_docs}/changelog
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md
      -DOUT=${_quorvex_docs}/changelog -DPACKAGE=quorvex -DMAINTAINER=${QUORVEX_PACKAGE_MAINTAINER}
      -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
    COMMENT "Writing the package's changelog from CHANGELOG.md"
    VERBATIM)
  list(APPEND _quorvex_doc_outputs ${_quorvex_docs}/copyright ${_quorvex_docs}/changelog)
  install(FILES ${_quorvex_docs}/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvex COMPONENT deb EXCLUDE_FROM_ALL)
  if(QUORVEX_GZIP)
    add_custom_command(OUTPUT ${_quorvex_docs}/changelog.gz
      COMMAND ${CMAKE_COMMAND} -DGZIP=${QUORVEX_GZIP} -DIN=${_quorvex_docs}/changelog
        -DOUT=${_quorvex_docs}/changelog.gz -P ${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake
      DEPENDS ${_quorvex_docs}/changelog ${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake
      COMMENT "Compressing the package's changelog"
      VERBATIM)
    list(APPEND _quorvex_doc_outputs ${_quorvex_docs}/changelog.gz)
    install(FILES ${_quorvex_docs}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvex COMPONENT deb EXCLUDE_FROM_ALL)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/quorvex.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quorvex
          COMPONENT deb EXCLUDE_FROM_ALL)
endif()

# The documents are made with every build, so that an installation or a
# package finds them.
add_custom_target(package-docs ALL DEPENDS ${_quorvex_doc_outputs})

# ---- Packages ----------------------------------------------------------------

set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR "The quorvex authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUORVEX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draws a BoulderDash cave from a C64 memory dump")
set(CPACK_PACKAGE_DESCRIPTION
"quorvex reads a Commodore 64 memory dump taken while the game shows a cave and
writes a 640 x 352, 16-colour BMP picture of the whole 80 x 44-cell cave, drawn
the way the C64 draws multicolour characters, with the out-boxes that lie on
the cave's border outlined in white.

quorvex-origin reads a snapshot of the VICE emulator and prints the switch
that makes quorvex read the C64's memory in it.

quorvex-caves reads the game's table of cave definitions from the same dumps
and writes every cave and level as a BDCFF game file, as text or JSON, or as a
sheet of one level drawn in the graphics the dump's live cave shows.")
set(CPACK_STRIP_FILES ON)

if(APPLE)
  # The macOS download, quorvex-<version>-macos.tar.gz, one folder of the
  # same name holding bin/, share/man/man1/ and share/doc/quorvex/. Not
  # stripped: the linker signs an arm64 program (macOS runs no unsigned one
  # there), and stripping it afterwards would break the signature.
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME quorvex-${PROJECT_VERSION}-macos)
  set(CPACK_STRIP_FILES OFF)
elseif(UNIX)
  set(CPACK_GENERATOR DEB)
else()
  set(CPACK_GENERATOR ZIP)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORVEX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(QUORVEX_STATIC)
  # A static executable needs no shared library at all.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
else()
  # Let dpkg-shlibdeps name the C and C++ run-time packages it was linked with.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

if(UNIX AND NOT APPLE)
  # The package: the default component (executables, manual pages) and
  # Debian's documents, without the project's own copies of them.
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
      "${PROJECT_BINARY_DIR};${PROJECT_NAME};deb;/")
endif()

include(CPack)
