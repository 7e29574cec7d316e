#pragma once

// What a paragraph's lines are shaped from, as one 128-bit digest: its cells with the char
// shapes they are set in (the font families as they resolve here), the sizes of the objects
// standing in its lines, the paragraph shape's line-setting values, the width and the
// heading's number. Two paragraphs with the same key are shaped into the same lines by the
// same programs and fonts, whatever documents they stand in and whatever ids their shapes
// and objects have there. ShapingFingerprint names those programs and fonts.

#include "docengine/DocumentModel.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct CShapingKey {
    uint64_t low = 0;
    uint64_t high = 0;

    bool operator==(const CShapingKey&) const = default;
};

struct CShapingKeyHash {
    size_t operator()(const CShapingKey& key) const { return static_cast<size_t>(key.low); }
};

// The key of a body paragraph's lines at `width` with `number` before them; none when its
// lines depend on more than the paragraph (a page number, an equation's set pieces).
std::optional<CShapingKey> ShapingKeyOf(const CDocumentModel& model, const CParagraph& paragraph, double width,
                                        const std::u32string& number);

// The programs and fonts that shape in this process: the build ids of the program and of
// the text libraries it loaded, and the font files fontconfig offers with their versions.
// None when the program carries no build id (its shaping could change unseen).
std::optional<CShapingKey> ShapingFingerprint();
