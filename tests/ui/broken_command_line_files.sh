#!/bin/bash
# Starts the real executable as a file manager does, with a file that cannot
# be opened: missing, a folder, cut short (compressed and binary), not a
# project at all. Each start shows one message whose second line names the
# file and the reason, and the window then stays open and empty; quitting
# it ends the program with exit code 0.
# Usage: broken_command_line_files.sh <kestrelmonde> <screen grabber> <fixture> <folder for screenshots>
# The message probe ($KM_MESSAGE_PROBE, preloaded) writes what each message
# box says to $KM_PROBE_REPORT.
set -u
app=$1 grab=$2 fixture=$3 shots=$4
. "$(dirname "$0")/private_session.sh"
mkdir -p "$work/folder.kstz"
head -c 300 "$fixture" | gzip -c | head -c 40 >"$work/cut.kstz"
printf 'Bravolt Steward(Q-Vel)version 12.00\0\1\2\3\4\5\6\7' >"$work/cut.qvl"
head -c 2000 /dev/urandom | tr -d '\037' | sed 's/^/x/' >"$work/noise.kstt"

# In a sanitizer build the probe needs the sanitizer's runtime, which must be
# loaded before everything else, the probe's Qt libraries included.
preload=$KM_MESSAGE_PROBE
runtime=$(ldd "$KM_MESSAGE_PROBE" | sed -n 's/^[[:space:]]*libasan\.so[^ ]* => \([^ ]*\).*/\1/p')
[ -z "$runtime" ] || preload="$runtime $KM_MESSAGE_PROBE"

failures=0
for name in missing.kstt folder.kstz cut.kstz cut.qvl noise.kstt; do
    file=$work/$name
    report=$work/messages-$name.txt
    KM_PROBE_REPORT=$report LD_PRELOAD=$preload "$app" "$file" &
    pid=$!
    box=$(find_window '^Kestrelmonde$')
    if [ -z "$box" ]; then
        echo "$name: no message came"; failures=$((failures + 1)); kill "$pid" 2>/dev/null; continue
    fi
    sleep 0.5
    "$grab" "$shots/broken-$name.png"
    text=$(cat "$report" 2>/dev/null)
    line=$(grep -F "File '$file': " <<<"$text" | head -1)
    if [ -z "$line" ]; then
        echo "$name: the message does not name the file: $text"; failures=$((failures + 1))
    elif [ -z "${line#*"File '$file': "}" ]; then
        echo "$name: the message gives no reason: $text"; failures=$((failures + 1))
    else
        echo "$name: $line"
    fi
    xdotool windowfocus --sync "$box" key Return
    sleep 1
    frame=$(xdotool search --onlyvisible --name '^Kestrelmonde 6\.50$' | head -1)
    if ! kill -0 "$pid" 2>/dev/null || [ -z "$frame" ]; then
        echo "$name: the window did not stay"; failures=$((failures + 1))
        pid=
        continue
    fi
    xdotool windowfocus --sync "$frame" key ctrl+q
    wait "$pid"
    code=$?
    pid=
    if [ "$code" -ne 0 ]; then
        echo "$name: quitting ended with code $code"; failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "each broken file told its name and reason; the window stayed"
exit "$failures"
