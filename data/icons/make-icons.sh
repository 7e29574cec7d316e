#!/bin/sh
# Draws the program's icons with ImageMagick: the window icon (128, 32 x 32) and the 13
# chapter tree images (130 to 142, 16 x 16), one per chapter kind. Run it from this folder
# after changing a drawing; the PNG files are kept in the repository.
set -eu

icon() { # name, then drawing arguments
    name=$1; shift
    convert -size 16x16 xc:none "$@" -strip "PNG32:$name.png"
}

page="fill white stroke #606060 rectangle 3,1 12,14"

icon 130 -fill '#2f5fb3' -stroke '#1d3d75' -draw 'rectangle 2,1 13,14' -fill '#e8eef9' -stroke none -draw 'rectangle 4,3 11,6'          # the whole book
icon 131 -fill '#c0392b' -stroke '#7b241c' -draw 'rectangle 2,1 13,14' -fill white -stroke none -draw 'rectangle 2,6 13,8'             # cover
icon 132 -draw "$page" -stroke '#2f5fb3' -draw 'line 5,4 10,4' -draw 'line 5,7 10,7' -draw 'line 5,10 10,10'                             # contents
icon 133 -draw "$page" -fill '#e67e22' -stroke none -draw 'rectangle 9,1 14,6'                                                           # divider
icon 134 -fill '#27ae60' -stroke '#1e8449' -draw 'rectangle 1,4 14,13' -draw 'rectangle 1,2 6,4'                                          # unit
icon 135 -fill '#a9dfbf' -stroke '#1e8449' -draw 'rectangle 3,6 13,13' -draw 'rectangle 3,4 7,6'                                          # small unit, unit test
icon 136 -draw "$page" -fill none -stroke '#1e8449' -strokewidth 2 -draw 'polyline 5,8 7,11 11,4'                                        # answers
icon 137 -fill '#f7dc6f' -stroke '#b7950b' -draw 'rectangle 2,2 13,13' -stroke '#b7950b' -draw 'line 4,6 11,6' -draw 'line 4,9 9,9'     # memo
icon 138 -draw "$page" -fill '#f4d03f' -stroke '#b7950b' -draw 'circle 8,7 8,4' -fill '#7f8c8d' -stroke none -draw 'rectangle 7,11 9,12' # concept section
icon 139 -draw "$page" -fill '#8e44ad' -stroke none -draw 'rectangle 5,4 10,5' -draw 'rectangle 9,5 10,8' -draw 'rectangle 7,8 8,9' -draw 'rectangle 7,11 8,12' # exam section
icon 140 -draw "$page" -fill '#c0392b' -stroke none -draw 'rectangle 5,4 10,5' -draw 'rectangle 7,5 8,12'                                # test section
icon 141 -fill '#fcf3cf' -stroke '#b7950b' -draw 'rectangle 4,4 13,13' -draw 'line 6,8 11,8'                                              # memo section
icon 142 -draw "$page" -fill '#95a5a6' -stroke none -draw 'rectangle 5,5 10,10'                                                          # other, selected

convert -size 32x32 xc:none -fill '#2f5fb3' -stroke '#1d3d75' -strokewidth 2 -draw 'roundrectangle 3,2 28,29 3,3' \
    -fill white -stroke none -draw 'rectangle 7,6 24,25' -fill '#c0392b' -draw 'rectangle 7,6 24,11' \
    -stroke '#606060' -strokewidth 1 -draw 'line 9,15 22,15' -draw 'line 9,19 22,19' -draw 'line 9,23 18,23' \
    -strip PNG32:128.png
