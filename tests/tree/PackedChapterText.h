#pragma once

// One-paragraph packed chapters for tests, written and read back through the chapter
// store's own packing.

#include "docengine/Document.h"
#include "hwp/HwpPrimitives.h"
#include "platform/text/Text.h"
#include "storage/PackedFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

inline std::string GetControlText(CHwpctrl& control)
{
    return AnsiToUtf8Text(control.GetDocument().GetPlainText());
}

// Packs "{folder}/{name}.qxe" holding the UTF-8 text.
inline void PackChapterText(const std::string& folder, const std::string& name, const std::string& utf8Text)
{
    CHwpctrl control;
    PutText(Utf8ToAnsiText(utf8Text), control);
    ASSERT_TRUE(control.SaveDocument(folder + "/" + name + ".hwp", "HWP"));
    ASSERT_TRUE(PackChapter(folder, name, SourceDocument::Delete));
}

// The text of "{folder}/{name}.qxe", or "<no chapter>".
inline std::string ReadPackedChapterText(const std::string& folder, const std::string& name)
{
    const std::string document = UnpackChapter(folder, name);
    if (document.empty())
        return "<no chapter>";
    CHwpctrl control;
    control.OpenDocument(document, "", kDocumentOptions);
    std::remove(document.c_str());
    return GetControlText(control);
}
