// The stored chapters come to the joining in order, each as its own document, whichever
// thread read it, and nothing unpacked is left behind.

#include "generate/ChapterUnpacker.h"

#include "DocumentFixtures.h"
#include "docengine/DocumentFile.h"
#include "storage/Folders.h"
#include "storage/PackedFiles.h"
#include "TestSupport.h"

#include <filesystem>

namespace {

// Each test runs in an isolated folder and works in the book folder "B1".
class ChapterUnpackerTest : public CIsolatedFolderTest {
protected:
    ChapterUnpackerTest() : m_folder(GetBookFolder("B1")) {}

    // Packed chapters "c0" ... with the text "chapter k", and "absent", which has no file.
    std::vector<std::string> PackChapters(int count)
    {
        std::vector<std::string> names;
        for (int k = 0; k < count; ++k) {
            const std::string name = "c" + std::to_string(k);
            // Each chapter is saved as a .hwp and packed with SourceDocument::Delete, so only the
            // packed file remains before unpacking.
            SaveFixture(MakeTextDocument("chapter " + std::to_string(k)), m_folder + "/" + name + ".hwp");
            EXPECT_TRUE(PackChapter(m_folder, name, SourceDocument::Delete));
            names.push_back(name);
            // "absent" comes right after c3, so PackChapters(24) returns 25 names with "absent" at
            // index 4.
            if (k == 3)
                names.push_back("absent");
        }
        return names;
    }

    size_t UnpackedDocuments() const
    {
        size_t count = 0;
        // Counts the .hwp documents still in the folder; the tests delete every document they
        // take, so any remainder was left by the unpacker.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            count += entry.path().extension() == ".hwp" ? 1 : 0;
        return count;
    }

    std::string m_folder;
};

} // namespace

TEST_F(ChapterUnpackerTest, ChaptersComeInOrderWhicheverThreadReadThem)
{
    const std::vector<std::string> names = PackChapters(24);
    CChapterUnpacker unpacker(m_folder, names);
    for (size_t k = 0; k < names.size(); ++k) {
        // TakeNext hands out documents strictly in the order of names, and an empty string for a
        // name without a packed file.
        const std::string document = unpacker.TakeNext();
        if (names[k] == "absent") {
            EXPECT_EQ(document, "");
            continue;
        }
        ASSERT_EQ(document, m_folder + "/" + names[k] + ".hwp");
        auto loaded = LoadDocumentFile(document);
        ASSERT_TRUE(loaded) << names[k];
        // substr(1) drops the leading "c", so "c12" must read "chapter 12".
        EXPECT_EQ(loaded->GetPlainText(), "chapter " + names[k].substr(1)) << names[k];
        std::remove(document.c_str());
    }
    // Once every name has been taken, a further call gives an empty string.
    EXPECT_EQ(unpacker.TakeNext(), "");
}

TEST_F(ChapterUnpackerTest, ChaptersNotTakenLeaveNoDocument)
{
    const std::vector<std::string> names = PackChapters(10);
    {
        // Only two of the ten chapters are taken before the unpacker is destroyed, so the
        // destructor must remove anything it unpacked ahead.
        CChapterUnpacker unpacker(m_folder, names);
        std::remove(unpacker.TakeNext().c_str());
        std::remove(unpacker.TakeNext().c_str());
    }
    EXPECT_EQ(UnpackedDocuments(), 0u);
    // Unpacking leaves the packed sources in place.
    for (const std::string& name : names) {
        if (name != "absent")
            EXPECT_TRUE(std::filesystem::exists(GetPackedChapterPath(m_folder, name))) << name;
    }
}
