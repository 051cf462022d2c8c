#!/bin/sh
# Regenerates the program's pictures with ImageMagick 6 (convert, identify):
#   camera.jpg  200x175  the pan/tilt camera on a blue background, for the control panel
#   info.jpg    223x318  the adapter, its wiring to the serial port, camera and lamps
#   kamera.png  32x32    the window icon, 16 colours (the desktop's icons: make-icons.sh)
# Both JPEGs are baseline with three components (the decoder is given nothing else).
# Run by hand from any folder; it writes next to itself.
set -eu
cd "$(dirname "$0")"

jpeg() {
  # Photograph-like: a little grain and softness, then baseline YCbCr JPEG without metadata.
  convert "$1" -seed 7 -attenuate 0.25 +noise Gaussian -blur 0x0.4 -strip -colorspace sRGB \
    -type TrueColor -interlace none -sampling-factor 2x2,1x1,1x1 -quality 88 "$2"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The camera: a grey housing with sun shield and lens on a yoke over a round pan base.
convert -size 200x175 gradient:'#7fb2f0'-'#123a96' \
  -fill '#0d2a70' -draw 'ellipse 100 168 70 9 0 360' \
  -fill '#3a3d42' -draw 'roundrectangle 72 132 128 166 6 6' \
  -fill '#5b6068' -draw 'rectangle 76 134 124 140' \
  -fill '#2a2c30' -draw 'rectangle 94 118 106 134' \
  -fill '#4a4e55' -draw 'polygon 50 62 60 62 64 122 136 122 140 62 150 62 146 128 54 128' \
  -fill '#6e747d' -draw 'polygon 52 64 58 64 62 120 56 120' \
  -fill '#d8dade' -draw 'roundrectangle 40 46 160 98 8 8' \
  -fill '#b5b9bf' -draw 'rectangle 44 80 156 96' \
  -fill '#f4f5f6' -draw 'rectangle 46 50 150 58' \
  -fill '#9aa0a8' -draw 'polygon 34 40 168 40 162 48 40 48' \
  -fill '#e6e8eb' -draw 'rectangle 36 36 166 41' \
  -fill '#1b1c1f' -draw 'circle 58 72 58 90' \
  -fill '#2d3340' -draw 'circle 58 72 58 84' \
  -fill '#3f6fa8' -draw 'circle 58 72 58 79' \
  -fill '#a9d0ff' -draw 'circle 54 68 54 71' \
  -fill '#c0392b' -draw 'circle 146 88 146 91' \
  -fill '#2c2f34' -draw 'rectangle 120 98 130 106' \
  -stroke '#202226' -strokewidth 2 -fill none -draw 'bezier 125 106 125 140 150 130 170 160' \
  "$tmp/camera.png"
jpeg "$tmp/camera.png" camera.jpg

# The adapter: a box with the shift register, a serial plug and cable from the computer above,
# and its outputs wired to the camera's four directions and two lamps below.
convert -size 223x318 gradient:'#f3f0e6'-'#cfd8e4' \
  -fill '#3c4a5a' -draw 'roundrectangle 62 8 160 44 4 4' \
  -fill '#9fb0c3' -draw 'rectangle 70 14 152 36' \
  -fill '#1e2833' -draw 'rectangle 96 44 126 52' \
  -stroke '#2b2b2b' -strokewidth 4 -fill none -draw 'line 111 52 111 96' -stroke none \
  -fill '#7d8a99' -draw 'polygon 88 96 134 96 128 110 94 110' \
  -fill '#d0d5db' -draw 'circle 100 102 100 104' -draw 'circle 111 102 111 104' \
  -draw 'circle 122 102 122 104' \
  -fill '#1f5f3a' -draw 'roundrectangle 30 112 193 196 6 6' \
  -fill '#2f7d4e' -draw 'rectangle 36 118 187 190' \
  -fill '#111111' -draw 'rectangle 80 138 143 166' \
  -fill '#bfbfbf' -draw 'rectangle 84 132 88 138' -draw 'rectangle 94 132 98 138' \
  -draw 'rectangle 104 132 108 138' -draw 'rectangle 114 132 118 138' \
  -draw 'rectangle 124 132 128 138' -draw 'rectangle 134 132 138 138' \
  -draw 'rectangle 84 166 88 172' -draw 'rectangle 94 166 98 172' \
  -draw 'rectangle 104 166 108 172' -draw 'rectangle 114 166 118 172' \
  -draw 'rectangle 124 166 128 172' -draw 'rectangle 134 166 138 172' \
  -fill '#e0a000' -draw 'rectangle 44 176 52 184' -draw 'rectangle 58 176 66 184' \
  -draw 'rectangle 72 176 80 184' -draw 'rectangle 142 176 150 184' \
  -draw 'rectangle 156 176 164 184' -draw 'rectangle 170 176 178 184' \
  -strokewidth 2 -fill none \
  -stroke '#c0392b' -draw 'bezier 48 184 48 230 30 230 30 262' \
  -stroke '#2471a3' -draw 'bezier 62 184 62 236 52 236 52 262' \
  -stroke '#27ae60' -draw 'bezier 76 184 76 240 74 240 74 262' \
  -stroke '#8e44ad' -draw 'bezier 146 184 146 240 149 240 149 262' \
  -stroke '#d35400' -draw 'bezier 160 184 160 236 171 236 171 262' \
  -stroke '#2c3e50' -draw 'bezier 174 184 174 230 193 230 193 262' \
  -stroke none \
  -fill '#d8dade' -draw 'roundrectangle 18 262 86 296 5 5' \
  -fill '#1b1c1f' -draw 'circle 32 279 32 289' \
  -fill '#3f6fa8' -draw 'circle 32 279 32 284' \
  -fill '#4a4e55' -draw 'rectangle 40 296 64 310' \
  -fill '#ffe066' -draw 'circle 156 282 156 298' \
  -fill '#fff4b8' -draw 'circle 152 278 152 284' \
  -fill '#7a7a7a' -draw 'rectangle 148 298 164 308' \
  -fill '#ffe066' -draw 'circle 196 282 196 296' \
  -fill '#7a7a7a' -draw 'rectangle 189 296 203 306' \
  "$tmp/info.png"
jpeg "$tmp/info.png" info.jpg

# The icon: a small grey camera with a blue lens on its pan base, reduced to 16 colours.
convert -size 32x32 xc:none \
  -fill '#404040' -draw 'rectangle 13 22 18 27' -draw 'rectangle 8 27 23 30' \
  -fill '#c0c0c0' -draw 'rectangle 4 8 27 21' \
  -fill '#ffffff' -draw 'rectangle 5 9 26 11' \
  -fill '#808080' -draw 'rectangle 2 5 29 7' \
  -fill '#000000' -draw 'circle 10 15 10 20' \
  -fill '#0000ff' -draw 'circle 10 15 10 18' \
  -fill '#00ffff' -draw 'point 9 14' \
  -fill '#ff0000' -draw 'point 24 18' \
  +dither -colors 16 -strip -define png:color-type=3 -define png:bit-depth=4 kamera.png

identify camera.jpg info.jpg kamera.png
