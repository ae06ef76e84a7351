# Writes the Debian package's machine-readable copyright file from LICENSE.
#
#   cmake -DIN=LICENSE -DOUT=copyright -DCONTACT="Name <address>"
#         -P DebianCopyright.cmake
#
# LICENSE is the MIT licence: a title, a "Copyright (c) YEAR HOLDER" line and
# the licence's paragraphs. The copyright file names the holder for every
# file and carries those paragraphs as the "Expat" licence (Debian's name for
# this text), each line indented by one space and each empty line written as
# " .".

foreach(_var IN ITEMS IN OUT CONTACT)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "DebianCopyright.cmake needs -D${_var}=...")
  endif()
endforeach()

file(READ "${IN}" _licence)
string(REPLACE "\r" "" _licence "${_licence}")
if(NOT _licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "${IN}: no \"Copyright (c) ...\" line followed by the licence text")
endif()
set(_holder "${CMAKE_MATCH_1}")
set(_text "${CMAKE_MATCH_2}")
string(REPLACE "\n\n" "\n.\n" _text "${_text}")
string(REPLACE "\n" "\n " _text "${_text}")

file(WRITE "${OUT}"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quorvex
Upstream-Contact: ${CONTACT}

Files: *
Copyright: ${_holder}
License: Expat
 ${_text}
")
