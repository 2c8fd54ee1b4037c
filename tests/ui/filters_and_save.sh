#!/bin/bash
# Drives the real executable on a virtual X display as a person would: opens
# a SCRUM project on its sprint, shows the Stories tab, ticks the ribbon's
# Show Last Day only, presses Apply and Ctrl+S and checks that the file is
# byte for byte what it was. A filter that marked the page modified would
# let Apply write the shown column into the wrong day and Ctrl+S save it.
# Usage: filters_and_save.sh <kestrelmonde> <screen grabber> <fixture> <folder for screenshots>
set -u
app=$1 grab=$2 fixture=$3 shots=$4
. "$(dirname "$0")/private_session.sh"
cp "$fixture" "$work/sprint.kstt"
cp "$fixture" "$work/original.kstt"

"$app" "$work/sprint.kstt" &
pid=$!
if ! find_window 'sprint.kstt' >/dev/null; then
    echo "no window appeared"; exit 1
fi
sleep 1

# Positions on a 1600 x 1000 screen: the project opens on its sprint's sheet.
xdotool mousemove 312 158 click 1                 # the sheet's Stories tab
sleep 0.5
"$grab" "$shots/stories-every-day.png"
xdotool mousemove 1053 89 click 1                 # Show Last Day only
sleep 0.5
"$grab" "$shots/stories-last-day.png"
xdotool mousemove 1535 957 click 1                # Apply (shown as Unchanged)
sleep 0.3
xdotool key ctrl+s
sleep 1
"$grab" "$shots/after-apply-and-save.png"

if ! cmp -s "$work/original.kstt" "$work/sprint.kstt"; then
    echo "the file changed:"
    diff "$work/original.kstt" "$work/sprint.kstt" | head -20
    exit 1
fi
echo "the file is as it was"
