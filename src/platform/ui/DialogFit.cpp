#include "platform/ui/DialogFit.h"

#include "platform/ui/Dialog.h"

#include <algorithm>
#include <cmath>

namespace {

// A work area too small for even a tenth of the layout gets the tenth, at its top left.
constexpr double kMinimumScale = 0.1;

int ScaleUnits(int units, int baseUnit, int unitsPerBase, double scale)
{
    return static_cast<int>(std::lround(units * baseUnit * scale / unitsPerBase));
}

// Moves the rectangle by as little as possible so that it lies inside the area; one larger
// than the area keeps its top left corner inside it.
CRect KeepInside(CRect rect, const CRect& area)
{
    const int dx = std::max(area.left - rect.left, std::min(0, area.right - rect.right));
    const int dy = std::max(area.top - rect.top, std::min(0, area.bottom - rect.bottom));
    return CRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

} // namespace

CRect ScaledDialogUnitsToPixels(int x, int y, int width, int height, double scale)
{
    return MakeRect(ScaleUnits(x, kDialogBaseUnitX, 4, scale), ScaleUnits(y, kDialogBaseUnitY, 8, scale),
                    ScaleUnits(width, kDialogBaseUnitX, 4, scale), ScaleUnits(height, kDialogBaseUnitY, 8, scale));
}

CDialogFit FitDialogToWorkArea(int widthUnits, int heightUnits, const CFrameInsets& frame, const CRect& desktop,
                               const CRect& workArea)
{
    const int frameWidth = frame.left + frame.right;
    const int frameHeight = frame.top + frame.bottom;
    const int roomWidth = workArea.Width() - frameWidth;
    const int roomHeight = workArea.Height() - frameHeight;
    const CRect drawn = ScaledDialogUnitsToPixels(0, 0, widthUnits, heightUnits, 1.0);
    CDialogFit fit;
    if (drawn.Width() > roomWidth)
        fit.scale = std::min(fit.scale, static_cast<double>(roomWidth) / drawn.Width());
    if (drawn.Height() > roomHeight)
        fit.scale = std::min(fit.scale, static_cast<double>(roomHeight) / drawn.Height());
    fit.scale = std::max(fit.scale, kMinimumScale);
    CRect client = ScaledDialogUnitsToPixels(0, 0, widthUnits, heightUnits, fit.scale);
    // Rounding may leave the scaled size a pixel over the room.
    while (fit.scale > kMinimumScale && (client.Width() > roomWidth || client.Height() > roomHeight)) {
        fit.scale = std::max(kMinimumScale, fit.scale - 0.001);
        client = ScaledDialogUnitsToPixels(0, 0, widthUnits, heightUnits, fit.scale);
    }
    const int width = client.Width() + frameWidth;
    const int height = client.Height() + frameHeight;
    const CRect centred = MakeRect(desktop.left + (desktop.Width() - width) / 2,
                                   desktop.top + (desktop.Height() - height) / 2, width, height);
    fit.windowRect = KeepInside(centred, workArea);
    return fit;
}
