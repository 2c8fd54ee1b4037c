#!/bin/bash
# Drives the real executable on a virtual X display as a person would: opens
# a project, drags a task onto another story with Ctrl held (a copy),
# releases, clicks Save and checks the file. A drag whose grab outlives the
# release would swallow the click, and the file would stay unsaved.
# Usage: drag_and_save.sh <kestrelmonde> <screen grabber> <fixture> <folder for screenshots>
set -u
app=$1 grab=$2 fixture=$3 shots=$4
. "$(dirname "$0")/private_session.sh"
cp "$fixture" "$work/plan.kstt"

"$app" "$work/plan.kstt" &
pid=$!
if ! find_window 'plan.kstt' >/dev/null; then
    echo "no window appeared"; exit 1
fi
sleep 1
"$grab" "$shots/main-1600x1000.png"

# The tree's rows on a 1600 x 1000 screen: the project at the top, then
# (expanded by "*") Iteration 1, Login, 1: Form, Logout, 1: Button.
row() { echo $((tree_top + $1 * row_height)); }
tree_left=120 tree_top=154 row_height=18
xdotool mousemove "$tree_left" "$(row 0)" click 1
xdotool key asterisk
sleep 0.5
"$grab" "$shots/tree-expanded.png"

xdotool mousemove "$tree_left" "$(row 3)"          # 1: Form
xdotool keydown ctrl mousedown 1
for step in 4 8 12 16 20 24 28 32; do xdotool mousemove "$tree_left" $(( $(row 3) + step )); done
xdotool mousemove "$tree_left" "$(row 4)"          # Logout
sleep 0.3
"$grab" "$shots/while-dragging.png"               # the dragged node's picture at the cursor
xdotool mouseup 1 keyup ctrl
sleep 0.5
"$grab" "$shots/after-drop.png"

xdotool mousemove 81 63 click 1                   # the ribbon's Save
for _ in $(seq 1 20); do
    [ "$(grep -c 'name="Form"' "$work/plan.kstt")" = 2 ] && break
    sleep 0.25
done
copies=$(grep -c 'name="Form"' "$work/plan.kstt")
"$grab" "$shots/after-save.png"

window=$(xdotool search --onlyvisible --name 'Kestrelmonde' | head -1)
xdotool windowsize "$window" 800 600
sleep 0.5
"$grab" "$shots/main-minimum.png"

if [ "$copies" != 2 ]; then
    echo "the saved file holds $copies tasks named Form, expected 2 (the copy under Logout)"
    exit 1
fi
if ! python3 - "$work/plan.kstt" <<'PY'
import sys, xml.etree.ElementTree as et
root = et.parse(sys.argv[1]).getroot()
logout = [s for s in root.iter('story') if s.get('name') == 'Logout'][0]
names = sorted(t.get('name') for t in logout.iter('task'))
sys.exit(0 if names == ['Button', 'Form'] else 1)
PY
then
    echo "the copy did not land under Logout"; exit 1
fi
echo "saved with the copy under Logout"
