/*
 * Paints a whole Cairo image surface in one colour and streams its PNG encoding into a byte
 * vector. The context and surface are freed before the bytes are returned.
 */
#include "SolidPng.h"

#include <cairo.h>

std::vector<uint8_t> MakeSolidPng(int width, int height, CSolidColour colour)
{
    // RGB24 keeps no alpha, so the PNG is opaque; Cairo takes each colour channel in the range 0
    // to 1.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, colour.red, colour.green, colour.blue);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    std::vector<uint8_t> bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // Cairo calls this once per chunk. The closure is the address of bytes passed below,
            // and each chunk is appended to the end.
            auto* out = static_cast<std::vector<uint8_t>*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}
