# Sourced by the scripted runs: a work folder of the run's own with private
# home, config, data and runtime folders (so a run neither reads the
# developer's profile nor meets another running instance), removed with the
# program started into $pid when the script ends.
# Expects app, grab, fixture and shots to be set.
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run" "$shots"
chmod 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run

# Prints the id of a visible window whose name matches $1, waiting up to $2
# seconds (60 unless given); fails when none came. xdotool's own --sync dies
# on an X error when a window it looks at closes meanwhile (a short-lived
# window of the program's start), so each look is a fresh search.
find_window() {
    local deadline=$((SECONDS + ${2:-60})) found
    while [ "$SECONDS" -lt "$deadline" ]; do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.2
    done
    return 1
}
