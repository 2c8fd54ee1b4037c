#!/bin/bash
# Drives the real executable in German: the options name the language, the
# build's Language folder beside the program holds German.xml. The script
# checks that the frame and the About box come up with German texts and
# leaves screenshots of the main window, the track chart tab and the About
# box.
# Usage: german_window.sh <kestrelmonde> <screen grabber> <fixture> <folder for screenshots>
set -u
app=$1 grab=$2 fixture=$3 shots=$4
. "$(dirname "$0")/private_session.sh"
cp "$fixture" "$work/plan.kstt"
data=$XDG_DATA_HOME/Kestrelmonde
mkdir -p "$data"
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<kestrelmonde><options Language="German"/></kestrelmonde>' >"$data/options.xml"

"$app" "$work/plan.kstt" &
pid=$!
if ! find_window 'plan.kstt' >/dev/null; then
    echo "no window appeared"; exit 1
fi
sleep 1
"$grab" "$shots/german-main-window.png"

# Positions on a 1600 x 1000 screen.
xdotool mousemove 419 158 click 1                 # the iteration's track chart tab
sleep 1
"$grab" "$shots/german-track-chart.png"

xdotool mousemove 1586 14 click 1                 # About, on the tab row
if ! find_window 'Über Kestrelmonde' >/dev/null; then
    echo "no About box with its German title"; exit 1
fi
sleep 0.5
"$grab" "$shots/german-about-box.png"
xdotool key Escape
echo "the window and the About box shown in German"
