#pragma once

// QR codes in a book. The cover's QR code of the book code is drawn by the encoder program
// installed beside the templates; an answer block's QR code of its item is a picture the
// file server already has, placed by its address.

#include <cstdint>
#include <future>
#include <string>

class CHwpctrl;

// "{program files}/drennick/sorvane/velmora/Sigilpress.exe".
std::string GetQrEncoderPath();

// Starts the encoder to write "{book folder}/{text}.png" encoding the text, and returns at
// once. The text reaches the encoder as single arguments, whatever characters it holds; a
// text that cannot name a file in the book folder is refused and logged. The result becomes
// ready when the encoder has ended (at once when it was refused or did not start); whether
// the picture appeared is for the caller to see.
std::shared_future<void> MakeQrImage(const std::string& text, const std::string& bookFolder);

// Places the item's QR picture into "QR_CODE_AREA{{itemPosition}}" of the control's
// document when the file server has it; otherwise the area stays as it is.
void PlaceItemQrImage(CHwpctrl& workControl, uint32_t examKey, int32_t itemPosition);
