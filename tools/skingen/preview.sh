#!/bin/sh
# Puts the skin together the way the panel draws it, for looking at (ImageMagick):
#   tools/skingen/preview.sh OUT_DIR [SCALE]
# OUT_DIR/panel.png    background with the start-up faces, the track and the knob
# OUT_DIR/pressed.png  each button pressed on its own (released | pressed), cut out around its face
# OUT_DIR/states.png   the faces of Repeat, Audio Channel and Mute in every state
# OUT_DIR/splash.png, OUT_DIR/icon.png
set -eu
here=$(cd "$(dirname "$0")" && pwd)
B="$here/../../resources/bitmaps"
out=$1
scale=${2:-300}
mkdir -p "$out"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/skinpreview.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM

convert "$B/1.bmp" "$B/71.bmp" -geometry +107+36 -composite "$B/65.bmp" -geometry +60+70 -composite \
  "$B/63.bmp" -geometry +137+70 -composite "$B/75.bmp" -geometry +57+59 -composite \
  "$B/76.bmp" -geometry +117+59 -composite -type TrueColor "$tmp/panel.png"
convert "$tmp/panel.png" -filter point -resize "$scale%" "$out/panel.png"

# down face id, x, y, width, height
set -- 13 13 12 40 22  50 13 34 40 38  24 13 72 40 22  9 71 36 25 25  70 107 36 25 25  54 144 36 25 25 \
  22 179 36 25 25  64 60 70 32 24  58 86 70 52 24  62 137 70 32 24  60 162 70 54 24  8 220 40 32 26 \
  20 220 66 32 26  56 273 9 62 21  2 289 30 29 43  48 272 73 62 21  16 264 16 25 36  18 318 16 25 36 \
  6 264 52 25 36  14 318 52 25 36  30 361 9 24 22  32 385 9 24 22  34 409 9 24 22  36 361 31 24 22 \
  38 385 31 24 22  40 409 31 24 22  42 361 53 24 22  44 385 53 24 22  46 409 53 24 22  214 361 75 24 22 \
  28 385 75 24 22  216 409 75 24 22
i=0
while [ $# -gt 0 ]; do
  i=$((i + 1)); n=$(printf %02d $i)
  cx=$(($2 - 8)); cy=$(($3 - 8)); w=$(($4 + 16)); h=$(($5 + 16))
  [ $cy -lt 0 ] && cy=0
  convert "$tmp/panel.png" -crop "${w}x${h}+${cx}+${cy}" +repage "$tmp/t${n}a.png"
  convert "$tmp/panel.png" "$B/$1.bmp" -geometry "+$2+$3" -composite -crop "${w}x${h}+${cx}+${cy}" +repage "$tmp/t${n}b.png"
  shift 5
done
montage "$tmp"/t*.png -tile 8x -geometry +3+3 -filter point -resize "$scale%" -background '#606060' "$out/pressed.png"

for f in 71 73 70 72 65 67 69 64 66 68 63 27 62 26; do convert "$B/$f.bmp" -type TrueColor "$tmp/s$f.png"; done
montage "$tmp"/s71.png "$tmp"/s73.png "$tmp"/s70.png "$tmp"/s72.png "$tmp"/s65.png "$tmp"/s67.png "$tmp"/s69.png \
  "$tmp"/s64.png "$tmp"/s66.png "$tmp"/s68.png "$tmp"/s63.png "$tmp"/s27.png "$tmp"/s62.png "$tmp"/s26.png \
  -tile 7x -geometry +3+3 -filter point -resize "$scale%" -background '#606060' "$out/states.png"

convert "$B/213.bmp" -type TrueColor "$out/splash.png"
convert "$here/../../resources/icons/201.bmp" -filter point -resize 800% -type TrueColor "$out/icon.png"
echo "preview in $out"
