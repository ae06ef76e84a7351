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
# drivers, the desktop). All of them get the three streams on /dev/null:
# whatever starts a helper hands its streams down to it, and a caller that
# reads the program's output through a pipe (CTest does) waits until every
# holder of the pipe has gone. The server returns at once: it either puts
# itself in the background (status 0) or finds a server of this prefix
# running (non-zero). Last, every drive gets its device entry (see below),
# whoever made the prefix.
start_server() {
    # The server of a prefix that does not exist yet fails to start; wineboot
    # fills an empty one.
    mkdir -p "$WINEPREFIX"
    if "$wineserver" "-p$persistence" </dev/null >/dev/null 2>&1; then
        "$wine" wineboot </dev/null >/dev/null 2>&1
    elif ! desktop_running; then
        start_desktop
    fi
    name_drive_devices
}

# The desktop process (explorer.exe /desktop) is the one helper that does not
# live as long as the server: it quits about a second after the last program
# has left the desktop, and the next program that loads user32 starts it
# again and hands it its error stream, so that a test's pipe would stay open
# for a second after the test. rundll32 without arguments loads user32 and
# does nothing else: run with detached streams, it starts the desktop without
# them, and the program to run finds it there.
start_desktop() {
    "$wine" rundll32.exe </dev/null >/dev/null 2>&1
}

# Whether this prefix's desktop process runs. Where this cannot be found out
# (no pgrep, no /proc), the answer is no and the desktop is started anyway.
desktop_running() {
    for pid in $(pgrep -f 'explorer\.exe /desktop' 2>/dev/null); do
        # The error stream is redirected first: a desktop process that ends
        # between pgrep and the read would otherwise put the shell's complaint
        # on the program's own error stream.
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            return 0
        fi
    done
    return 1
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
