#!/bin/sh
# Regenerates the tiny JPEG streams that seed the decoder's fuzzer and serve its tests:
# three-component baseline, one-component (grey), progressive, and four-component (CMYK).
set -eu
cd "$(dirname "$0")/jpeg-corpus"
pattern() { convert -size "$1" gradient:'#ff2000'-'#0040ff' -fill '#20c020' -draw 'rectangle 2 2 5 5' "$2"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pattern 16x8 "$tmp/p.png"
convert "$tmp/p.png" -strip -type TrueColor -interlace none -quality 80 colour-16x8.jpg
convert "$tmp/p.png" -strip -colorspace Gray -type Grayscale -interlace none -quality 80 grey-16x8.jpg
convert "$tmp/p.png" -strip -type TrueColor -interlace JPEG -quality 80 progressive-16x8.jpg
convert "$tmp/p.png" -strip -colorspace CMYK -interlace none -quality 80 cmyk-16x8.jpg
identify -verbose colour-16x8.jpg grey-16x8.jpg progressive-16x8.jpg cmyk-16x8.jpg | grep -E 'Image:|Colorspace|Interlace'
