#pragma once

// The DocInfo stream's tables that the model can use: the Hangul face names, char shapes,
// paragraph shapes with their tab stops, and the binary data items that pictures name.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwp5/Hwp5Records.h"
#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Char shape features that the model cannot show yet, one bit each.
enum Hwp5CharExtra : uint32_t {
    kHwp5OutlineOrShadow = 1u << 0,
};

enum class Hwp5BinKind : uint8_t { Link, Embedded, Storage };

// How an embedded item is stored: as the document's streams are, or always or never deflated.
enum class Hwp5BinCompression : uint8_t { AsDocument, Always, Never };

struct CHwp5BinItem {
    Hwp5BinKind kind = Hwp5BinKind::Embedded;
    uint16_t storageId = 0;  // the number in the stream name "BIN%04X"
    std::string extension;   // "png", "jpg", "bmp", "ole"…
    Hwp5BinCompression compression = Hwp5BinCompression::AsDocument;
};

// A border fill that table cells name (from 1): the four sides of the border and the fill.
struct CHwp5BorderFill {
    CBorderSide left, right, top, bottom;
    std::optional<uint32_t> fill; // 0xRRGGBB, none without a fill
};

struct CHwp5DocInfo {
    std::vector<std::string> hangulFaces;
    std::vector<CCharShape> charShapes;     // by char shape id
    std::vector<uint32_t> charShapeExtras;  // Hwp5CharExtra bits, by char shape id
    std::vector<CParaShape> paraShapes;     // by para shape id, with their tab stops
    std::vector<CNumbering> numberings;     // by numbering id - 1
    std::vector<CBullet> bullets;           // by bullet id - 1
    std::vector<CHwp5BinItem> binItems;     // pictures name them from 1
    std::vector<CHwp5BorderFill> borderFills; // table cells name them from 1
};

// A border line from its kind (counted from "none"), its width step (0.1 to 5 mm) and its
// COLORREF, as border fills and column divider lines give them.
CBorderSide Hwp5BorderSide(uint8_t kind, uint8_t width, uint32_t color);

// `version` is the FileHeader's: records of older versions end before the newer fields.
Result<CHwp5DocInfo> ReadHwp5DocInfo(const CHwp5Records& records, uint32_t version);
