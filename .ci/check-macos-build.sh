#!/usr/bin/env bash
# Checks what the macos workflow leaves: for x86_64 in build/macos and for
# arm64 in build/macos/zig-macos-arm64, the programs named below are there,
# every executable file of each tree is a Mach-O executable for its
# processor, as file(1) reads it, and both trees hold the same programs. The
# programs cannot run here; this is what can be told about them without a
# Mac.
#
#   bash .ci/check-macos-build.sh [BUILD_DIR]     (default build/macos)
set -euo pipefail
build=${1:-build/macos}
programs=(app/quorvex tools/quorvex-origin tests/unit/unit_tests tests/support/quorvex_try_open
          tests/support/quorvex_error_text tests/support/quorvex_hold_bitmap
          tests/support/quorvex_seams)
status=0
check() {
  local dir=$1 cpu=$2 list=$3 program said
  for program in "${programs[@]}"; do
    if [ ! -f "$dir/$program" ]; then
      echo "missing: $dir/$program"
      status=1
    fi
  done
  # Every executable file outside CMake's own folders and the nested builds
  # (the arm64 companion inside the x86_64 tree).
  while IFS= read -r -d '' program; do
    said=$(file -b "$program")
    case "$said" in
      "Mach-O 64-bit $cpu executable"*) echo "ok: $program: $said"; echo "${program#"$dir"/}" >>"$list" ;;
      *) echo "not a Mach-O $cpu program: $program: $said"; status=1 ;;
    esac
  done < <(find "$dir" \( -name CMakeFiles -o -path "$dir/zig-macos-arm64" \) -prune \
             -o -type f -perm -u+x -print0 | sort -z)
}
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT
check "$build" x86_64 "$lists/x86_64"
check "$build/zig-macos-arm64" arm64 "$lists/arm64"
if ! diff -u --label x86_64 --label arm64 "$lists/x86_64" "$lists/arm64"; then
  echo "the x86_64 and arm64 builds hold different programs"
  status=1
fi
exit $status
