/*
 * Builds small documents through CDocument's editing calls. SaveFixture writes one to disk and
 * fails the calling test with the save error when that fails. MoveDocEnd is called before each
 * insertion that must come after what is already there, so the parts end up in order.
 */
#include "DocumentFixtures.h"

#include "docengine/DocumentFile.h"

#include <gtest/gtest.h>

#include "SolidPng.h"

void SaveFixture(CDocument& document, const std::string& path)
{
    auto saved = SaveDocumentFile(document, path);
    // A failed ASSERT only returns from this helper, so the calling test stops just if it checks
    // for fatal failures itself.
    ASSERT_TRUE(saved) << saved.GetError().message;
}

CDocument MakeItemFrame()
{
    CDocument frame;
    frame.InsertField("EXAM_NO_AREA");
    // Moving to the end first makes the next text land after the field that was just inserted.
    frame.MoveDocEnd();
    frame.InsertText(". ");
    frame.InsertField("EXAM_AREA");
    frame.MoveDocEnd();
    frame.InsertText("\r\n");
    frame.InsertField("HIDDEN_AREA");
    // The caret goes back to the start and the modified flag is cleared, so the frame is handed
    // out as an unmodified document.
    frame.MoveDocBegin();
    frame.SetModified(false);
    return frame;
}

CDocument MakeTextDocument(std::string_view text)
{
    CDocument document;
    document.InsertText(text);
    return document;
}

CDocument MakeHeaderDocument(int paragraphs)
{
    CDocument document;
    CDocument header;
    header.InsertText("머리말 ");
    header.InsertField("section_name");
    document.AddPageArea(AreaKind::Header, AreaPages::All, header);
    for (int i = 0; i < paragraphs; ++i)
        document.InsertText("본문 문단 " + std::to_string(i) + " 한글과 Latin text가 섞인 줄입니다.\r\n");
    document.MoveDocBegin();
    return document;
}

CDocument MakeTwoColumnDocument()
{
    CDocument document;
    CPageGeometry geometry;
    geometry.columnCount = 2;
    document.SetPageGeometry(geometry);
    return document;
}

std::string MakePngBytes()
{
    // Builds a 4 by 3 PNG in the default colour and copies its bytes into a string.
    const std::vector<uint8_t> png = MakeSolidPng(4, 3, CSolidColour{});
    return std::string(png.begin(), png.end());
}

CDocument MakeHiddenAreaDocument(const std::vector<std::pair<int, std::string>>& areas)
{
    CDocument document;
    for (const auto& [number, text] : areas) {
        document.MoveDocEnd();
        document.InsertText("문항\r\n");
        // The number becomes part of the field name; for example, 2 gives "HIDDEN_AREA{{2}}".
        document.InsertField("HIDDEN_AREA{{" + std::to_string(number) + "}}");
        document.InsertText(text);
        document.MoveDocEnd();
        document.InsertText("\r\n");
    }
    return document;
}
