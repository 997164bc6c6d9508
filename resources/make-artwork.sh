#!/usr/bin/env bash
# Draws the program's artwork with ImageMagick and writes it next to this script:
#   icon.png          48 x 48 window icon, 24-bit colour
#   icons/plakaru-N.png  the same drawing at N x N on a transparent rounded tile, for the desktop's
#                        icon theme (N = 16, 22, 24, 32, 48, 64, 128, 256)
#   icons/plakaru.ico    those of 16 to 256 pixels in one Windows icon
#   sample_photo.jpg  396 x 515 sample photograph: a person holding a card with handwritten lines
#   busy.gif          56 x 21 busy indicator, 13 frames 0.1 s apart, repeating without end
#   progress.gif      153 x 16 progress bar filling in five frames 0.5 s apart, played once
# Everything is drawn from shapes and a fixed noise seed, so a run gives the same pictures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
convert=/usr/bin/convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- icon: a white card with two written lines on a blue tile ---------------------------------
"$convert" -size 48x48 xc:'#1e5aa8' \
  -fill '#3b7fd0' -draw 'roundrectangle 2,2 45,45 8,8' \
  -fill '#f4d2b0' -draw 'circle 24,11 24,4' \
  -fill white -stroke '#203040' -strokewidth 1 -draw 'polygon 7,18 41,16 42,40 8,42' \
  -stroke '#1a1a1a' -strokewidth 2 -fill none \
  -draw 'bezier 12,25 18,21 24,29 36,23' -draw 'bezier 12,34 20,30 26,37 36,32' \
  -alpha off -type TrueColor "PNG24:$here/icon.png"

# --- sample photograph -------------------------------------------------------------------------
# Handwriting: four lines of cursive-like strokes, loops riding on a slightly wavy base line.
handwriting=$(awk 'BEGIN {
  srand(7)
  for (line = 0; line < 4; line++) {
    base = 292 + line * 30; x = 112 + rand() * 10; end = 282 - rand() * 40
    path = ""
    while (x < end) {
      h = 7 + rand() * 9; w = 4 + rand() * 5
      path = path sprintf(" %.1f,%.1f %.1f,%.1f %.1f,%.1f", x, base, x + w * 0.2, base - h, x + w * 0.6, base - h * 0.3)
      x += w
      if (rand() < 0.18) { x += 6 + rand() * 5; printf "path \"M %s\" ", substr(path, 2); path = "" }
    }
    if (path != "") printf "path \"M %s\" ", substr(path, 2)
  }
}' | sed 's/M \([0-9.]*,[0-9.]*\) /M \1 T /g')

"$convert" -size 396x515 gradient:'#e9e2d6'-'#b9b2a8' \
  -fill '#a8a196' -draw 'rectangle 0,470 396,515' \
  -fill '#2f2621' -draw 'ellipse 198,118 60,66 0,360' \
  -fill '#f0c9a5' -draw 'ellipse 198,132 46,56 0,360' \
  -fill '#2f2621' -draw 'ellipse 198,84 50,24 180,360' \
  -fill '#3a2a22' -draw 'ellipse 180,126 6,4 0,360' -draw 'ellipse 216,126 6,4 0,360' \
  -stroke '#8a4a3a' -strokewidth 3 -fill none -draw 'arc 182,150 214,170 20,160' -stroke none \
  -fill '#e3b894' -draw 'rectangle 184,180 212,212' \
  -fill '#3f6fa3' -draw 'polygon 96,515 106,236 150,206 246,206 290,236 300,515' \
  -fill '#35608f' -draw 'polygon 106,236 150,206 128,330 92,360' -draw 'polygon 290,236 246,206 268,330 304,360' \
  -fill white -stroke '#b8b8b8' -strokewidth 2 -draw 'polygon 96,258 304,252 308,412 92,418' -stroke none \
  -fill '#f0c9a5' -draw 'ellipse 98,352 16,22 0,360' -draw 'ellipse 300,348 16,22 0,360' \
  -stroke '#15151f' -strokewidth 2.2 -draw "stroke-linejoin round" -fill none -draw "$handwriting" -stroke none \
  -seed 11 -attenuate 0.55 +noise Gaussian -blur 0x0.4 \
  -sampling-factor 2x2 -quality 93 -strip "$work/photo.jpg"
cp "$work/photo.jpg" "$here/sample_photo.jpg"

# --- busy indicator: stripes slide one pixel a frame; 13 frames make one stripe period ----------
for frame in $(seq 0 12); do
  stripes=""
  for start in $(seq -26 13 56); do
    x=$((start + frame))
    stripes+="polygon $x,20 $((x + 6)),20 $((x + 16)),1 $((x + 10)),1 "
  done
  "$convert" -size 56x21 xc:'#bfe3fa' -fill '#6fbaf0' -draw "$stripes" \
    -fill none -stroke '#3a8ac8' -draw 'rectangle 0,0 55,20' "$work/busy-$(printf %02d "$frame").png"
done
"$convert" -delay 10 -loop 0 "$work"/busy-*.png -colors 8 "$here/busy.gif"

# --- progress bar: 3, 6, 9, 12 and 15 blue blocks ---------------------------------------------
for frame in 1 2 3 4 5; do
  blocks=""
  for block in $(seq 0 $((frame * 3 - 1))); do
    x=$((2 + block * 10))
    blocks+="rectangle $x,2 $((x + 7)),13 "
  done
  "$convert" -size 153x16 xc:'#f2f2f2' -fill '#1f4fd8' -draw "$blocks" \
    -fill none -stroke '#7a7a7a' -draw 'rectangle 0,0 152,15' "$work/progress-$frame.png"
done
# -loop 1 (play once) is the setting that writes no repeat extension into the file.
"$convert" -delay 50 -loop 1 "$work"/progress-*.png -colors 4 "$here/progress.gif"

# --- the same icon for the desktop, at the icon theme's usual sizes ----------------------------
# Drawn from the 48-pixel drawing's coordinates scaled, not by resizing the small picture. The
# written lines are filled outlines: this ImageMagick strokes wide curves wrongly.
icon() {
  local n=$1 out=$2
  # Scales "x,y" pairs of a drawing primitive from the 48-pixel drawing to n pixels.
  sc() { awk -v s="$n" 'BEGIN { s /= 48 } { o = $1; for (i = 2; i <= NF; i++) { split($i, p, ","); o = o sprintf(" %.2f,%.2f", p[1] * s, p[2] * s) } print o }' <<<"$1"; }
  # A cubic curve stroked w pixels wide (of the 48-pixel drawing), as a filled outline with round ends.
  line() {
    awk -v s="$n" -v w=2 -v c="$1" 'BEGIN {
      s /= 48; split(c, v, /[ ,]/)
      for (i = 0; i <= 48; i++) {
        t = i / 48; u = 1 - t
        x = u*u*u*v[1] + 3*u*u*t*v[3] + 3*u*t*t*v[5] + t*t*t*v[7]
        y = u*u*u*v[2] + 3*u*u*t*v[4] + 3*u*t*t*v[6] + t*t*t*v[8]
        dx = 3*u*u*(v[3]-v[1]) + 6*u*t*(v[5]-v[3]) + 3*t*t*(v[7]-v[5])
        dy = 3*u*u*(v[4]-v[2]) + 6*u*t*(v[6]-v[4]) + 3*t*t*(v[8]-v[6])
        l = sqrt(dx*dx + dy*dy); nx = -dy / l * w / 2; ny = dx / l * w / 2
        a[i] = sprintf("%.2f,%.2f", (x + nx) * s, (y + ny) * s); b[i] = sprintf("%.2f,%.2f", (x - nx) * s, (y - ny) * s)
      }
      o = "polygon"; for (i = 0; i <= 48; i++) o = o " " a[i]; for (i = 48; i >= 0; i--) o = o " " b[i]
      r = w / 2 * s
      printf "%s circle %.2f,%.2f %.2f,%.2f circle %.2f,%.2f %.2f,%.2f", o, v[1]*s, v[2]*s, v[1]*s + r, v[2]*s, v[7]*s, v[8]*s, v[7]*s + r, v[8]*s
    }'
  }
  "$convert" -size "${n}x${n}" xc:none \
    -fill '#1e5aa8' -draw "$(sc 'roundrectangle 0,0 47.5,47.5 9,9')" \
    -fill '#3b7fd0' -draw "$(sc 'roundrectangle 2,2 45,45 8,8')" \
    -fill '#f4d2b0' -draw "$(sc 'circle 24,11 24,4')" \
    -fill white -stroke '#203040' -strokewidth "$(awk -v n="$n" 'BEGIN { print n / 48 }')" \
    -draw "$(sc 'polygon 7,18 41,16 42,40 8,42')" \
    -stroke none -fill '#1a1a1a' -draw "$(line '12,25 18,21 24,29 36,23')" -draw "$(line '12,34 20,30 26,37 36,32')" \
    "PNG32:$out"
}
mkdir -p "$here/icons"
for size in 16 22 24 32 48 64 128 256; do icon "$size" "$here/icons/plakaru-$size.png"; done
# The Windows program's icon (Explorer, Start menu, Apps & features) and its installer's.
"$convert" "$here"/icons/plakaru-{16,24,32,48,64,256}.png "$here/icons/plakaru.ico"

ls -l "$here"/icons/*.png "$here"/icon.png "$here"/sample_photo.jpg "$here"/busy.gif "$here"/progress.gif
