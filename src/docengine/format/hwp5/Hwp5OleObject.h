#pragma once

// The picture that an embedded OLE object of the word processor shows. Both formats keep
// such an object as a four-byte length followed by the object's compound file; a bitmap
// object (Paint's "Bitmap Image") holds its BMP file in the native data stream.

#include "docengine/DocumentModel.h"

#include <optional>
#include <span>

// The object's own picture (format "bmp"), with no size yet; nothing for an object that
// holds none the engine can draw.
std::optional<CPicture> OleObjectPicture(std::span<const uint8_t> storage);
