#pragma once

// The prepared picture of the file-transfer dialog: a 230 by 150 pixel surface holding the
// dialog's GIF picture (resource 206) with the message text drawn over it in bold, wrapped
// into the picture less a margin of 10 pixels at the sides and 30 at the top and bottom.
// The dialog paints it onto its client area.

#include "platform/handles/Handles.h"

#include <cairo.h>

#include <cstdint>
#include <span>
#include <string>

inline constexpr int kWaitPictureWidth = 230;
inline constexpr int kWaitPictureHeight = 150;

// The bytes of GIF resource 206, built into the program.
std::span<const uint8_t> GetWaitPictureGif();

class CWaitPicture {
public:
    // Draws the GIF and the text (narrow text in the ANSI code page). Undecodable picture
    // bytes leave the surface blank, without text, as a missing resource does.
    void Prepare(std::span<const uint8_t> gifBytes, const std::string& messageText);
    bool IsPrepared() const { return m_surface != nullptr; }
    // The decoded GIF's size; 0 by 0 when it could not be decoded.
    int GetSourceWidth() const { return m_sourceWidth; }
    int GetSourceHeight() const { return m_sourceHeight; }

    // Copies the surface onto a Cairo context from its top left corner, over the given size.
    void Paint(cairo_t* cairo, int width, int height) const;
    // 0xRRGGBB of a pixel of the surface; 0 outside it or before Prepare.
    uint32_t GetPixel(int x, int y) const;

private:
    CSurfacePtr m_surface;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
};
