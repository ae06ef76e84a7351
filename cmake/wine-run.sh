#!/bin/sh
# The Windows build's launcher: runs its programs under Wine, in a Wine prefix
# of the build tree's own. The toolchain file makes it the cross-compiling
# emulator, so CMake and CTest put it in front of every program they run.
#
#   wine-run.sh PREFIX PROGRAM [ARGUMENT...]   run PROGRAM, keep its exit status
#   wine-run.sh PREFIX --start                 start the prefix's Wine server
#   wine-run.sh PREFIX --stop                  stop it
#
# WINE and WINESERVER name other Wine commands than "wine" and "wineserver".
set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX PROGRAM [ARGUMENT...] | PREFIX --start | PREFIX --stop" >&2
    exit 2
fi

WINEPREFIX=$1
shift
# Wine's own diagnostics go to the program's error stream; keep them out.
WINEDEBUG=-all
# A program that crashes would otherwise start Wine's debugger, which
# sometimes lets it end with status 0: with the debugger disabled it ends
# with a failure status.
WINEDLLOVERRIDES=winedbg.exe=d
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

wine=${WINE:-wine}
wineserver=${WINESERVER:-wineserver}

# How long, in seconds, the server outlives its last program. Long enough to
# bridge the gaps between the tests of one run; short enough that a run that
# never reaches "--stop" (an interrupted ctest, a build-time test listing)
# leaves nothing behind for long.
persistence=60

# Starts the server unless it already runs, then lets wineboot create or
# update the prefix and start Wine's helper processes (services, device
# drivers). Both get all three streams on /dev/null: whatever starts them
# hands its streams down to processes that live as long as the server, and a
# caller that reads the program's output through a pipe (CTest does) would
# wait for them. The server returns at once: it either puts itself in the
# background (status 0) or finds a server of this prefix running (non-zero).
start_server() {
    if "$wineserver" "-p$persistence" </dev/null >/dev/null 2>&1; then
        "$wine" wineboot </dev/null >/dev/null 2>&1
        name_drive_devices
    fi
}

# GetVolumeInformation under Wine first opens the drive's block device (the
# one mounted at the drive's Unix directory) to read its label. Where that
# device may not be read (an unprivileged user, a container), Wine writes
# "wine: Read access denied for device ..., FS volume label and serial are
# not available." to the Unix error stream, whatever WINEDEBUG says, on every
# call; the file library queries the volume on every open, so every run of
# quorvex.exe would print it. A "<drive>::" entry names the device of a drive
# explicitly: /dev/zero holds no file system Wine recognises, which gives
# the same volume flags as the unreadable device did, and prints nothing.
name_drive_devices() {
    for drive in "$WINEPREFIX"/dosdevices/?:; do
        if [ -L "$drive" ] && [ ! -e "$drive:" ] && [ ! -L "$drive:" ]; then
            ln -s /dev/zero "$drive:"
        fi
    done
}

case $1 in
    --start)
        start_server
        exit 0
        ;;
    --stop)
        "$wineserver" -k </dev/null >/dev/null 2>&1
        exit 0
        ;;
esac

start_server
exec "$wine" "$@"
