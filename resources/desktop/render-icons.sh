#!/bin/sh
# Renders the application's PNG icons from its scalable one, in the sizes
# desktops ask the hicolor theme for. The PNGs are kept in the repository so
# that building needs no SVG renderer; run this after changing the SVG
# (needs rsvg-convert, Debian package librsvg2-bin).
set -e
cd "$(dirname "$0")/hicolor"
name=net.kestrelmonde.Kestrelmonde
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "scalable/apps/$name.svg" -o "${size}x${size}/apps/$name.png"
done
