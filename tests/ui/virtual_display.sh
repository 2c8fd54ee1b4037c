#!/bin/bash
# Runs a command on a virtual X display of its own and ends the display
# with it.
# Usage: virtual_display.sh <command> [arguments...]
#
# The X server picks a free display itself and names it once it takes
# connections (-displayfd), so runs side by side never race for one number.
# It never resets (-noreset): a script starts the program several times, and
# a server that resets when its last client leaves refuses whoever connects
# in that moment.
set -u
dir=$(mktemp -d)
xvfb=
stop() {
    [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 143' TERM INT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -noreset -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
display=
read -r -t 60 display <"$dir/display"
if [ -z "$display" ]; then
    echo "the virtual X server did not start:"
    cat "$dir/xvfb.log"
    exit 1
fi
DISPLAY=:$display "$@"
