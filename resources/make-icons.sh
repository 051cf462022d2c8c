#!/bin/sh
# Renders the program's scalable icon, kamera.svg, into the PNG sizes of the hicolor icon theme:
#   icons/hicolor/<N>x<N>/apps/kamera.png  for N = 16 22 24 32 48 64 128 256
# with librsvg's rsvg-convert (Debian's librsvg2-bin), and packs the sizes Windows shows into
#   icons/kamera.ico  (16 24 32 48 as bitmaps, 256 as PNG), the icon of kamera.exe
# with icoutils' icotool; the same SVG and versions give the same bytes. The PNGs and the .ico are
# committed, so that building needs no converter; rerun this after editing the SVG. With a folder
# as argument it writes there instead (check.sh compares the two).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/icons}
for size in 16 22 24 32 48 64 128 256; do
  dir=$out/hicolor/${size}x${size}/apps
  mkdir -p "$dir"
  rsvg-convert --width "$size" --height "$size" --output "$dir/kamera.png" "$here/kamera.svg"
done
png() { echo "$out/hicolor/$1x$1/apps/kamera.png"; }
icotool --create --output="$out/kamera.ico" "$(png 16)" "$(png 24)" "$(png 32)" "$(png 48)" \
  --raw="$(png 256)"
