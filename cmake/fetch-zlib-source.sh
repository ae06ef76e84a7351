#!/usr/bin/env bash
# Fetches and unpacks Debian's zlib source package, pinned, into
# build/zlib-source/src (cmake/FetchZlibSource.cmake), for the builds that
# compile zlib themselves (Emscripten, zig, s390x). Configuring one of them
# runs the fetch too; this script also makes apt-get able to fetch it.
#
#   bash cmake/fetch-zlib-source.sh      (in the source folder or anywhere)
#
# apt-get source needs a deb-src entry for the archive that the system's deb
# entries name, which a fresh Debian 12 does not have. Where apt knows no
# source package zlib, one is written beside them (as root), a copy of each
# deb entry of the release's own suites (the one-line form of
# /etc/apt/sources.list and sources.list.d/*.list as
# sources.list.d/quorvex-deb-src.list, the deb822 form of
# sources.list.d/*.sources as sources.list.d/quorvex-deb-src.sources), and
# the lists are updated. When the pinned source is already unpacked, nothing
# is fetched and apt is not asked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# deb_src_lines CODENAME: the deb lines of the one-line form, as deb-src lines.
deb_src_lines() {
  local codename=$1 file files=()
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    if [ -f "$file" ] && [ "$file" != /etc/apt/sources.list.d/quorvex-deb-src.list ]; then
      files+=("$file")
    fi
  done
  if [ "${#files[@]}" -eq 0 ]; then
    return 0
  fi
  awk -v codename="$codename" '$1 == "deb" {
      i = 2; if ($2 ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
      if ($(i + 1) == codename) { sub(/deb/, "deb-src"); print } }' "${files[@]}"
}
# deb_src_stanzas CODENAME: the enabled deb stanzas of the deb822 form, as
# deb-src ones.
deb_src_stanzas() {
  local codename=$1 file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && [ "$file" != /etc/apt/sources.list.d/quorvex-deb-src.sources ] || continue
    awk -v codename="$codename" '
      function flush() {
        if (stanza != "" && types ~ /(^| )deb( |$)/ && suites ~ ("(^| )" codename "( |$)") && !disabled)
          printf "%s\n", stanza
        stanza = ""; types = ""; suites = ""; disabled = 0
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      /^Enabled:[ \t]*no/ { disabled = 1 }
      /^Types:/ { types = $0; sub(/^Types:[ \t]*/, "", types); stanza = stanza "Types: deb-src\n"; next }
      /^Suites:/ { suites = $0; sub(/^Suites:[ \t]*/, "", suites) }
      { stanza = stanza $0 "\n" }
      END { flush() }' "$file"
  done
}
# add_deb_src: writes the deb-src entries and updates apt's lists.
add_deb_src() {
  local codename lines stanzas
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ "$(id -u)" -ne 0 ]; then
    echo "apt knows no source package zlib: run this script once as root, which adds a" >&2
    echo "deb-src entry for the $codename archive (doc/building.md, zlib)" >&2
    return 1
  fi
  lines=$(deb_src_lines "$codename")
  stanzas=$(deb_src_stanzas "$codename")
  if [ -z "$lines$stanzas" ]; then
    echo "no deb entry of the $codename archive to make a deb-src entry of" >&2
    return 1
  fi
  echo "adding deb-src entries for the $codename archive:"
  if [ -n "$lines" ]; then
    echo "$lines" | tee /etc/apt/sources.list.d/quorvex-deb-src.list
  fi
  if [ -n "$stanzas" ]; then
    echo "$stanzas" | tee /etc/apt/sources.list.d/quorvex-deb-src.sources
  fi
  apt-get update
}

# Already there: the fetch below says so and does nothing.
pinned=$(cmake -DQUORVEX_PRINT_PIN=ON -P "$root/cmake/FetchZlibSource.cmake")
if [ "$(cat "$root/build/zlib-source/unpacked-dsc-sha256" 2>/dev/null)" != "$pinned" ] &&
   ! apt-cache showsrc zlib 2>/dev/null | grep -q '^Package: zlib$'; then
  add_deb_src
fi
cmake -P "$root/cmake/FetchZlibSource.cmake"
