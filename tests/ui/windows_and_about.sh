#!/bin/bash
# Drives the real executable on a virtual X display as a person would: opens
# five projects (the later ones from second starts, which hand their file to
# the running window), tiles them from the ribbon's Window tab and opens the
# About box from the tab row. The screenshots show the tiles and the box;
# the script checks that the frame's title names a document and that the
# About box comes up.
# Usage: windows_and_about.sh <kestrelmonde> <screen grabber> <fixture> <folder for screenshots>
set -u
app=$1 grab=$2 fixture=$3 shots=$4
. "$(dirname "$0")/private_session.sh"
for n in 1 2 3 4 5; do cp "$fixture" "$work/plan$n.kstt"; done

"$app" "$work/plan1.kstt" &
pid=$!
if ! find_window 'plan1.kstt' >/dev/null; then
    echo "no window appeared"; exit 1
fi
sleep 1
for n in 2 3 4 5; do
    "$app" "$work/plan$n.kstt"                    # handed to the running window
    for _ in $(seq 1 20); do
        xdotool search --onlyvisible --name "plan$n.kstt" >/dev/null && break
        sleep 0.25
    done
done
sleep 0.5
window=$(xdotool search --onlyvisible --name 'Kestrelmonde' | head -1)
if [ "$(xdotool getwindowname "$window")" != "Kestrelmonde 6.50 - plan5.kstt" ]; then
    echo "the frame's title names $(xdotool getwindowname "$window"), not plan5.kstt"; exit 1
fi

# Positions on a 1600 x 1000 screen.
xdotool mousemove 146 15 click 1                  # the ribbon's Window tab
sleep 0.5
xdotool mousemove 150 69 click 1                  # Tile
sleep 1
"$grab" "$shots/tile-five-documents.png"

xdotool mousemove 1586 14 click 1                 # About, on the tab row
if ! find_window 'About Kestrelmonde' >/dev/null; then
    echo "no About box"; exit 1
fi
sleep 0.5
"$grab" "$shots/about-box.png"
xdotool key Escape
echo "five documents tiled, the About box shown"
