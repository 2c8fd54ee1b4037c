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
