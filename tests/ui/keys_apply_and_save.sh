#!/bin/bash
# Drives the real executable on a virtual X display as a person would, with
# the keyboard alone once a field has it: Ctrl+Tab and Ctrl+Page Up turn
# the sprint's tabs (the keyboard stays on the sheet), a new name typed into
# the General page turns Unchanged
# into Apply as it is typed, Enter applies it, Ctrl+Z takes it back and
# Ctrl+Y brings it again (both enabled by the apply itself, with no click
# between), Ctrl+S saves it.
# Usage: keys_apply_and_save.sh <kestrelmonde> <screen grabber> <fixture> <folder for screenshots>
set -u
app=$1 grab=$2 fixture=$3 shots=$4
. "$(dirname "$0")/private_session.sh"
cp "$fixture" "$work/sprint.kstt"

"$app" "$work/sprint.kstt" &
pid=$!
if ! find_window 'sprint.kstt' >/dev/null; then
    echo "no window appeared"; exit 1
fi
sleep 1

# Positions on a 1600 x 1000 screen: the project opens on its sprint's
# General page, whose Name field is at the top.
xdotool mousemove 1037 192 click 1                # the sprint's Name
sleep 0.3
xdotool key ctrl+Tab                              # on to the Stories tab
sleep 0.5
"$grab" "$shots/keys-stories-tab.png"
xdotool key ctrl+Prior ctrl+Next ctrl+Prior        # back, on, back to General
sleep 0.5
"$grab" "$shots/keys-general-tab.png"
xdotool mousemove 1037 192 click 1
xdotool key ctrl+a
xdotool type --delay 30 'Sprint A'
sleep 0.3
"$grab" "$shots/keys-typed-name.png"
xdotool key Return                                # applies
sleep 0.5
xdotool key ctrl+z ctrl+y                         # undone, redone
sleep 0.5
"$grab" "$shots/keys-applied.png"
xdotool key ctrl+s
sleep 1

if ! grep -q '<iteration [^>]*name="Sprint A"' "$work/sprint.kstt"; then
    echo "the sprint's new name was not saved:"
    grep -o '<iteration [^>]*name="[^"]*"' "$work/sprint.kstt" | head -5
    exit 1
fi
echo "the name typed and applied with the keyboard was saved"
