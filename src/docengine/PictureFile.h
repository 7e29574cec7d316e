#pragma once

// Pictures from image files: the bytes are read once (with a cap) and embedded, so the
// document no longer needs the file. The format comes from the file's first bytes.

#include "docengine/DocumentModel.h"
#include "platform/Result.h"

#include <string>

// The whole file, refused when it is larger than a document may hold.
Result<std::vector<uint8_t>> ReadPictureBytes(const std::string& path);

// width and height in points; 0 for both takes the picture's own size at 96 dots per inch.
Result<CPicture> LoadPictureFile(const std::string& path, double width, double height);

// "png", "bmp", "jpg", "gif" or the empty text for anything else.
std::string DetectPictureFormat(const std::vector<uint8_t>& bytes);
