// A document read again from the same file comes from the documents read lately: it must be
// the document the file holds now, and a document of its own.

#include "docengine/DocumentFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void OverwriteInPlace(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(ReadDocumentCache, AFileReadAgainGivesItsContentNowInADocumentOfItsOwn)
{
    CTempFolder folder;
    const std::string path = folder / "frame.hwp";
    const std::string other = folder / "other.hwp";
    CDocument frame;
    frame.InsertText("문항 틀");
    ASSERT_TRUE(SaveDocumentFile(frame, path));
    CDocument changed;
    changed.InsertText("바뀐 틀");
    ASSERT_TRUE(SaveDocumentFile(changed, other));

    auto first = LoadDocumentFile(path);
    ASSERT_TRUE(first);
    // Editing one document leaves the next one read from the file as the file has it,
    // including its section's page definition.
    first->InsertText("더한 글 ");
    CPageGeometry wide;
    wide.marginLeft = 10;
    first->SetPageGeometry(wide);
    auto second = LoadDocumentFile(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetPlainText(), "문항 틀");
    EXPECT_NE(second->GetParagraph(0).sectionStart->geometry.marginLeft, 10);
    EXPECT_NE(second->GetParagraph(0).version, first->GetParagraph(0).version);

    // The same path with other bytes, written in place (same file, perhaps the same size
    // and time stamp), is read anew; so is the same content at another path.
    OverwriteInPlace(path, FileBytes(other));
    auto rewritten = LoadDocumentFile(path);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->GetPlainText(), "바뀐 틀");
    auto elsewhere = LoadDocumentFile(other);
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->GetPlainText(), "바뀐 틀");
}
