#!/bin/bash
# Installs the build into a temporary DESTDIR under the prefix /usr and checks
# it as a desktop and a distribution would: every file in its place and
# nothing else, nothing written outside DESTDIR, the icons of the sizes their
# folders name, the desktop entry, the metainfo and the MIME type accepted by
# their validators; then starts the installed program on the offscreen
# platform with a project file and a language file of the test's own, and
# reads what its windows show.
# Usage: install_and_start.sh <build folder> <start probe library> <project fixture>
# Exit code 77 (skipped) when a validator is not installed and all else passed.
set -u
build=$1 probe=$2 fixture=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
id=net.kestrelmonde.Kestrelmonde
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
destdir=$work/root
usr=$destdir/usr
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

if ! DESTDIR=$destdir cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log"; echo "FAILED: cmake --install"; exit 1
fi
outside=$(sed -n 's/^-- \(Installing\|Up-to-date\): //p' "$work/install.log" | grep -v "^$destdir/usr/")
[ -z "$outside" ] || fail "installed outside DESTDIR/usr: $outside"

# The whole installed tree, against what it must hold.
sizes="16 22 24 32 48 64 128 256"
{
    echo "bin/kestrelmonde"
    echo "share/applications/$id.desktop"
    echo "share/mime/packages/$id.xml"
    echo "share/metainfo/$id.metainfo.xml"
    echo "share/doc/kestrelmonde/copyright"
    echo "share/icons/hicolor/scalable/apps/$id.svg"
    for size in $sizes; do echo "share/icons/hicolor/${size}x${size}/apps/$id.png"; done
    for file in "$source_dir"/resources/Language/*.[xX][mM][lL]; do
        [ -e "$file" ] && echo "share/kestrelmonde/Language/$(basename "$file")"
    done
} | sort >"$work/expected"
(cd "$usr" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" >"$work/tree.diff" || fail "installed tree differs: $(cat "$work/tree.diff")"
[ -d "$usr/share/kestrelmonde/Language" ] || fail "no Language folder"
[ -x "$usr/bin/kestrelmonde" ] || fail "the program is not executable"
for size in $sizes; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
    width=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 )) height=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}"
done

# The validators; a missing one skips its check and, at the end, the test.
missing=""
validate() {
    local tool=$1; shift
    if ! command -v "$tool" >/dev/null; then missing="$missing $tool"; return; fi
    "$tool" "$@" >"$work/validate.log" 2>&1 || fail "$tool $*: $(cat "$work/validate.log")"
}
validate desktop-file-validate "$usr/share/applications/$id.desktop"
validate appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml"
# The metainfo's desktop entry and icon, found in the tree as installed.
validate appstreamcli validate-tree --no-net "$destdir"
validate update-mime-database "$usr/share/mime"
if command -v update-mime-database >/dev/null; then
    grep -q 'pattern="\*.kstz"' "$usr/share/mime/application/x-kestrelmonde-project.xml" 2>/dev/null ||
        fail "the MIME database did not take the project type"
    # The file dialogs of a German window name the type in German.
    grep -q '<comment xml:lang="de">Kestrelmonde-Projekt</comment>' \
        "$usr/share/mime/application/x-kestrelmonde-project.xml" ||
        fail "the MIME database has no German name for the project type"
fi

# The installed program, with a language of the test's own in the installed
# Language folder and the options asking for it. The probe reports what the
# windows show once the main loop runs, then closes them.
home=$work/home
mkdir -p "$home/.local/share/Kestrelmonde" "$home/.config" "$work/run"
chmod 700 "$work/run"
cat >"$home/.local/share/Kestrelmonde/options.xml" <<'XML'
<?xml version="1.0"?>
<kestrelmonde><options Language="Testish" DisableNewVersionCheck="1"/></kestrelmonde>
XML
cat >"$usr/share/kestrelmonde/Language/Testish.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<kestrelmonde><messages>
  <message context="Common"><original>To Do</original><translated>To Do (Testish)</translated></message>
</messages></kestrelmonde>
XML
cp "$fixture" "$work/plan.kstt"
# In a sanitizer build the probe needs the sanitizer's runtime, which must be
# loaded before everything else, the probe's Qt libraries included.
preload=$probe
runtime=$(ldd "$probe" | sed -n 's/^[[:space:]]*libasan\.so[^ ]* => \([^ ]*\).*/\1/p')
[ -z "$runtime" ] || preload="$runtime $probe"
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$work/run \
    QT_QPA_PLATFORM=offscreen KM_PROBE_REPORT=$work/report.txt \
    timeout 120 env LD_PRELOAD="$preload" "$usr/bin/kestrelmonde" "$work/plan.kstt" >"$work/run.log" 2>&1
code=$?
[ "$code" = 0 ] || fail "the installed program ended with $code: $(cat "$work/run.log")"
report() { grep -qxF "$1" "$work/report.txt" 2>/dev/null || fail "the window shows no \"$1\""; }
report "document: plan.kstt"
report "action: Testish"
report "item: To Do (Testish)"
[ ! -e "$home/.local/share/applications" ] || fail "the installed program registered itself for the user"
[ "$failures" = 0 ] || { echo "report:"; cat "$work/report.txt" 2>/dev/null; exit 1; }

if [ -n "$missing" ]; then
    echo "SKIPPED: not installed:$missing (scripts/install-deps brings them)"; exit 77
fi
echo "installed tree, validators and the installed program: all passed"
