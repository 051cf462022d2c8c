#!/bin/sh
# Renders the program's scalable icon, kamera.svg, into the PNG sizes of the hicolor icon theme:
#   icons/hicolor/<N>x<N>/apps/kamera.png  for N = 16 22 24 32 48 64 128 256
# with librsvg's rsvg-convert (Debian's librsvg2-bin); the same SVG and version give the same
# bytes. The PNGs are committed, so that building needs no converter; rerun this after editing
# the SVG. With a folder as argument it writes there instead (check.sh compares the two).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/icons}
for size in 16 22 24 32 48 64 128 256; do
  dir=$out/hicolor/${size}x${size}/apps
  mkdir -p "$dir"
  rsvg-convert --width "$size" --height "$size" --output "$dir/kamera.png" "$here/kamera.svg"
done
