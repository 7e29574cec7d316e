#!/bin/sh
# Draws Tessaly's window icon (128, 32 x 32) with ImageMagick: a document page with a
# landscape picture over its lower right corner. Run it from this folder after changing the
# drawing; the PNG file is kept in the repository.
set -eu

convert -size 32x32 xc:none \
    -fill white -stroke '#606060' -strokewidth 1 -draw 'rectangle 3,1 20,24' \
    -stroke '#2f5fb3' -draw 'line 6,6 17,6' -draw 'line 6,10 17,10' -draw 'line 6,14 13,14' \
    -fill '#e8f4fc' -stroke '#1d6fa5' -strokewidth 2 -draw 'rectangle 12,14 29,29' \
    -fill '#27ae60' -stroke none -draw 'polygon 14,28 19,20 23,25 25,22 28,28' \
    -fill '#f1c40f' -draw 'circle 24,18 24,16' \
    -strip PNG32:128.png
