#!/bin/sh
# Renders the hicolor PNGs and the Windows icon from tavrel.svg (needs rsvg-convert and
# ImageMagick's convert). Their output is committed; run this after changing the drawing.
set -eu
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" tavrel.svg -o "tavrel-$size.png"
done
app=../../src/app
convert "$app/icons/tavrel-16.png" "$app/icons/tavrel-32.png" "$app/icons/tavrel-48.png" \
    tavrel-256.png "$app/tavrel.ico"
