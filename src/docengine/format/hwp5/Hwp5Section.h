#pragma once

// Reading one BodyText/Section stream into the model: its paragraphs with their text, char
// shape runs and controls. What the model holds is mapped onto it (page definition, columns,
// headers and footers, click-here fields, bookmarks, page numbers, pictures, equations); what
// it cannot hold yet keeps its text where it has any (text boxes, captions and notes become
// text) and is named in the list of skipped kinds.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwp5/Hwp5DocInfo.h"
#include "docengine/format/hwp5/Hwp5Records.h"
#include "platform/Result.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Loads the picture that binary data item `binItem` (counted from 1) holds; nothing, with the
// reason named as skipped, for an item that is missing, unreadable or in a format the engine
// does not draw.
using Hwp5PictureLoader = std::function<std::optional<CPicture>(uint16_t binItem)>;

// What every section of one document reads into and from.
struct CHwp5ReadContext {
    const CHwp5DocInfo& docInfo;
    const Hwp5PictureLoader& loadPicture;
    CDocumentModel& model;          // paragraphs are appended, objects added
    std::set<std::string>& skipped; // kinds of content the model cannot hold yet
    std::vector<bool> usedCharShapes;
};

// Appends the section's body paragraphs to the model; the first one starts the section.
Result<void> ReadHwp5Section(const CHwp5Records& records, CHwp5ReadContext& context);
