#pragma once

// Where a dialog made from a layout in dialog units goes on the screen. A layout drawn for a
// large screen (Tessaly's is 1045 x 912 pixels at the fixed base units) does not fit a
// smaller work area: its dialog units are then scaled down, controls and all, until the
// window with its frame fits. The window is centred on the desktop and then moved, where it
// has to be, so that it lies wholly inside the work area.

#include "platform/ui/Window.h"

struct CDialogFit {
    double scale = 1.0; // 1 when the layout fits as drawn; never more
    CRect windowRect;   // screen pixels, frame included
};

// The client area's size in dialog units, the frame that the style gives, the desktop to
// centre on and the work area to stay inside.
CDialogFit FitDialogToWorkArea(int widthUnits, int heightUnits, const CFrameInsets& frame, const CRect& desktop,
                               const CRect& workArea);

// Dialog units to pixels at the base units times the scale, rounded to the nearest pixel.
CRect ScaledDialogUnitsToPixels(int x, int y, int width, int height, double scale);
