#include "platform/ui/DialogFit.h"

#include "platform/ui/Dialog.h"

#include <gtest/gtest.h>

namespace {

// Tessaly's main dialog: 597 x 521 dialog units with a caption and a dialog frame.
constexpr int kTessalyWidthUnits = 597;
constexpr int kTessalyHeightUnits = 521;
const CFrameInsets kDialogFrame = GetFrameInsets(WS_CAPTION | DS_MODALFRAME);

bool Inside(const CRect& rect, const CRect& area)
{
    return rect.left >= area.left && rect.top >= area.top && rect.right <= area.right && rect.bottom <= area.bottom;
}

} // namespace

TEST(DialogFitTest, ALayoutThatFitsKeepsItsPixelsAndIsCentredOnTheDesktop)
{
    const CRect desktop = MakeRect(0, 0, 1920, 1080);
    const CDialogFit fit = FitDialogToWorkArea(kTessalyWidthUnits, kTessalyHeightUnits, kDialogFrame, desktop,
                                               MakeRect(0, 0, 1920, 1040));
    EXPECT_EQ(fit.scale, 1.0);
    const CRect client = DialogUnitsToPixels(0, 0, kTessalyWidthUnits, kTessalyHeightUnits);
    EXPECT_EQ(client.Width(), 1045);
    EXPECT_EQ(client.Height(), 912);
    // A caption of 23 pixels and a frame of 3 around the client area.
    EXPECT_EQ(fit.windowRect, MakeRect((1920 - 1051) / 2, (1080 - 941) / 2, 1051, 941));
    EXPECT_EQ(ScaledDialogUnitsToPixels(7, 36, 583, 478, fit.scale), DialogUnitsToPixels(7, 36, 583, 478));
}

TEST(DialogFitTest, ALayoutLargerThanTheWorkAreaIsScaledDownAndKeptOnIt)
{
    struct Case {
        CRect desktop;
        CRect workArea;
    };
    const Case cases[] = {
        {MakeRect(0, 0, 1400, 900), MakeRect(0, 0, 1400, 900)},      // a 1400 x 900 screen with no panel
        {MakeRect(0, 0, 1400, 900), MakeRect(0, 32, 1400, 868)},     // a panel at the top
        {MakeRect(0, 0, 1366, 768), MakeRect(64, 0, 1302, 740)},     // panels at the left and the bottom
        {MakeRect(1920, 0, 1024, 600), MakeRect(1920, 0, 1024, 600)}, // a second screen to the right
        {MakeRect(0, 0, 1920, 1080), MakeRect(0, 0, 1000, 1080)},    // too narrow, tall enough
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.workArea.left << "," << c.workArea.top << " " << c.workArea.Width()
                                          << "x" << c.workArea.Height());
        const CDialogFit fit =
            FitDialogToWorkArea(kTessalyWidthUnits, kTessalyHeightUnits, kDialogFrame, c.desktop, c.workArea);
        EXPECT_LT(fit.scale, 1.0);
        EXPECT_TRUE(Inside(fit.windowRect, c.workArea));
        // The window holds the scaled layout: its client area is the scaled dialog's size, and
        // the controls (the path box, the open button, the view) lie inside it.
        const CRect client = ScaledDialogUnitsToPixels(0, 0, kTessalyWidthUnits, kTessalyHeightUnits, fit.scale);
        EXPECT_EQ(fit.windowRect.Width(), client.Width() + kDialogFrame.left + kDialogFrame.right);
        EXPECT_EQ(fit.windowRect.Height(), client.Height() + kDialogFrame.top + kDialogFrame.bottom);
        for (const CRect& control : {ScaledDialogUnitsToPixels(70, 7, 380, 12, fit.scale),
                                     ScaledDialogUnitsToPixels(455, 6, 60, 14, fit.scale),
                                     ScaledDialogUnitsToPixels(7, 36, 583, 478, fit.scale)})
            EXPECT_TRUE(Inside(control, client));
        // It uses the room it has: one side fills the work area but for a pixel of rounding.
        EXPECT_TRUE(fit.windowRect.Height() >= c.workArea.Height() - 2 || fit.windowRect.Width() >= c.workArea.Width() - 2);
    }
}

TEST(DialogFitTest, ASmallDialogPlacedOffTheWorkAreaIsMovedOntoIt)
{
    // The desktop's centre lies under a tall panel at the bottom: the dialog moves up.
    const CDialogFit fit = FitDialogToWorkArea(110, 74, kDialogFrame, MakeRect(0, 0, 800, 600),
                                               MakeRect(0, 0, 800, 330));
    EXPECT_EQ(fit.scale, 1.0);
    EXPECT_EQ(fit.windowRect.bottom, 330);
    EXPECT_EQ(fit.windowRect.left, (800 - fit.windowRect.Width()) / 2);
}
