/*
 * Tests packing chapter and book documents into password-protected zip files, unpacking them,
 * bundling packed chapters for upload, and backing them up, all in a book folder inside the
 * isolated test folder. The fixture enables the action log first; each test then checks what was
 * logged during it. LoggedMessages reads those messages back by splitting the log at " \r\n" and
 * dropping the stamp before " -- ". Archives are inspected directly through CZipArchive, by entry
 * names and by entry text under a given password.
 */
#include "storage/PackedFiles.h"

#include "platform/settings/Settings.h"
#include "platform/text/Text.h"
#include "platform/zip/ZipArchive.h"
#include "storage/ActionLog.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "TestSupport.h"

#include <filesystem>
#include <random>

namespace {

// Gives deterministic text of exactly `size` bytes from a seeded generator. Two calls with the
// same size and seed therefore produce the same document, which lets a test rebuild the expected
// content.
std::string SampleDocument(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size)
        text += "paragraph " + std::to_string(random() % 5000) + " of the chapter\n";
    text.resize(size);
    return text;
}

class PackedFilesTest : public CIsolatedFolderTest {
protected:
    PackedFilesTest()
    {
        // Because the log is enabled here, every failure a test provokes lands in the log file.
        // The backup folder is created up front so that backups can be written.
        EnableActionLog();
        m_folder = GetBookFolder("B1");
        m_backupFolder = GetBackupFolder("B1");
        MakeFolderTree(m_backupFolder);
    }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // The messages logged since the test began, without their time stamps.
    std::vector<std::string> LoggedMessages() const
    {
        std::vector<std::string> messages;
        const std::string log = ReadFile(GetActionLogPath());
        size_t start = 0;
        // Each message ends with " \r\n", and start skips those three bytes. For example, "stamp
        // -- first \r\n" yields "first". A trailing piece with no terminator is not returned.
        for (size_t end; (end = log.find(" \r\n", start)) != std::string::npos; start = end + 3) {
            const std::string line = log.substr(start, end - start);
            const size_t dash = line.find(" -- ");
            // A line without " -- " is kept whole.
            messages.push_back(dash == std::string::npos ? line : line.substr(dash + 4));
        }
        return messages;
    }

    static std::vector<std::string> EntryNames(const std::string& archive)
    {
        CZipArchive zip;
        // A missing archive gives an empty list, which differs from any expected list of names.
        if (!zip.Open(archive, ZipOpenMode::Open))
            return {};
        return zip.GetEntryNames();
    }

    static std::string ReadEntryText(const std::string& archive, const std::string& entry, const std::string& password)
    {
        CZipArchive zip;
        if (!zip.Open(archive, ZipOpenMode::Open))
            return "<no archive>";
        zip.SetPassword(password);
        auto data = zip.ReadEntry(entry, 64 << 20);
        // A failed read, such as one under a wrong password, gives "<unreadable>", which is
        // distinct from "<no archive>".
        return data ? std::string(data->begin(), data->end()) : "<unreadable>";
    }

    std::string m_folder;
    std::string m_backupFolder;
};

TEST_F(PackedFilesTest, ChapterPacksUnderTheChapterPasswordAndUnpacksAgain)
{
    const std::string document = SampleDocument(300000, 1);
    WriteFile(Path("unit1.hwp"), document);

    // With Keep, the source document stays. The .qxe holds the single entry dump.dat, readable
    // only under chapter_password and not under an empty password or book_password.
    ASSERT_TRUE(PackChapter(m_folder, "unit1", SourceDocument::Keep));
    EXPECT_TRUE(PathExists(Path("unit1.hwp")));
    EXPECT_EQ(EntryNames(Path("unit1.qxe")), std::vector<std::string>{"dump.dat"});
    EXPECT_EQ(ReadEntryText(Path("unit1.qxe"), "dump.dat", GetSetting("chapter_password")), document);
    EXPECT_EQ(ReadEntryText(Path("unit1.qxe"), "dump.dat", ""), "<unreadable>");
    EXPECT_EQ(ReadEntryText(Path("unit1.qxe"), "dump.dat", GetSetting("book_password")), "<unreadable>");

    // Packing again with Delete writes over the existing .qxe and removes the source document.
    ASSERT_TRUE(PackChapter(m_folder, "unit1", SourceDocument::Delete));
    EXPECT_FALSE(PathExists(Path("unit1.hwp")));

    // Unpacking restores unit1.hwp and returns its path. The folder then holds only the document
    // and the packed file, so no dump.dat is left over, and the whole round trip logs nothing.
    EXPECT_EQ(UnpackChapter(m_folder, "unit1"), Path("unit1.hwp"));
    EXPECT_EQ(ReadFile(Path("unit1.hwp")), document);
    EXPECT_EQ(ListFolder(m_folder), (std::vector<std::string>{"unit1.hwp", "unit1.qxe"}));
    EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(PackedFilesTest, PackingAMissingDocumentFailsAndKeepsAnEarlierPackedFile)
{
    // A failed pack logs the path of the intended packed file joined directly to the message text,
    // with no space between them.
    EXPECT_FALSE(PackChapter(m_folder, "gone", SourceDocument::Delete));
    EXPECT_TRUE(ListFolder(m_folder).empty());
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{Path("gone.qxe") + "압축 실패"});

    // An earlier packed file must be left exactly as it was when the source document is missing.
    WriteFile(Path("gone.qxe"), "earlier packed file");
    EXPECT_FALSE(PackChapter(m_folder, "gone", SourceDocument::Keep));
    EXPECT_EQ(ReadFile(Path("gone.qxe")), "earlier packed file");
    EXPECT_EQ(ListFolder(m_folder), std::vector<std::string>{"gone.qxe"});

    // A name that is not one path component never reaches the file system.
    WriteFile(Roaming() + "/escaped.hwp", "outside");
    // From m_folder, which sits four levels below Roaming(), this name would resolve to
    // Roaming()/escaped. It must be rejected before any file is read or written.
    EXPECT_FALSE(PackChapter(m_folder, "../../../../escaped", SourceDocument::Delete));
    EXPECT_EQ(ReadFile(Roaming() + "/escaped.hwp"), "outside");
    EXPECT_FALSE(PathExists(Roaming() + "/escaped.qxe"));
}

TEST_F(PackedFilesTest, UnpackingKeepsAnExistingDocument)
{
    // The document is packed and then edited. Unpacking must return the edited file unchanged and
    // leave no dump.dat behind.
    WriteFile(Path("unit2.hwp"), "packed version");
    ASSERT_TRUE(PackChapter(m_folder, "unit2", SourceDocument::Keep));
    WriteFile(Path("unit2.hwp"), "edited version");

    EXPECT_EQ(UnpackChapter(m_folder, "unit2"), Path("unit2.hwp"));
    EXPECT_EQ(ReadFile(Path("unit2.hwp")), "edited version");
    EXPECT_FALSE(PathExists(Path("dump.dat")));
}

TEST_F(PackedFilesTest, UnpackingWithAnotherPasswordFailsAndLogs)
{
    {
        // The override changes the chapter password only inside this block, so the unpack
        // afterwards uses the default password and fails. Its log line names the folder, not the
        // packed file.
        CScopedEnvironment otherPassword("KESTRIN_CHAPTER_PASSWORD", "another password");
        WriteFile(Path("unit3.hwp"), SampleDocument(5000, 3));
        ASSERT_TRUE(PackChapter(m_folder, "unit3", SourceDocument::Delete));
    }
    EXPECT_EQ(UnpackChapter(m_folder, "unit3"), "");
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{m_folder + "압축 해제 실패"});
    EXPECT_EQ(ListFolder(m_folder), std::vector<std::string>{"unit3.qxe"});

    // A missing packed file fails the same way.
    EXPECT_EQ(UnpackChapter(m_folder, "unit4"), "");
    // The missing packed file adds exactly one more line, for two in all.
    EXPECT_EQ(LoggedMessages().size(), 2u);
}

TEST_F(PackedFilesTest, PackedFileWithoutADocumentEntryFails)
{
    // Two archives lack a usable dump.dat: one names its entry differently, and one holds
    // dump.dat/ as a folder entry, which is written with zero bytes.
    for (const char* entry : {"other.dat", "dump.dat/"}) {
        SCOPED_TRACE(entry);
        CZipArchive zip;
        ASSERT_TRUE(zip.Open(Path("odd.qxe"), ZipOpenMode::Create));
        zip.SetPassword(GetSetting("chapter_password"));
        const uint8_t byte = 'x';
        ASSERT_TRUE(zip.AddData(entry, std::span<const uint8_t>(&byte, std::string(entry).back() == '/' ? 0 : 1)));
        ASSERT_TRUE(zip.Close());

        EXPECT_EQ(UnpackChapter(m_folder, "odd"), "");
        EXPECT_FALSE(PathExists(Path("odd.hwp")));
        EXPECT_FALSE(PathExists(Path("dump.dat")));
    }
    // Each of the two failed unpacks logs one line with the folder's name.
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>(2, m_folder + "압축 해제 실패"));
}

TEST_F(PackedFilesTest, BookNamesItsPackedFileAfterTheDocument)
{
    const struct {
        const char* document;
        const char* packed;
    } cases[] = {{"A.hwp", "A.qxb"}, {"A.hwp.hwp", "A.qxb.qxb"}, {"B1.hwp", "B1.qxb"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        WriteFile(Path(c.document), SampleDocument(40000, 5));
        ASSERT_TRUE(PackBook(m_folder, c.document));
        EXPECT_TRUE(PathExists(Path(c.packed)));
        EXPECT_TRUE(PathExists(Path(c.document)));
    }
    // A name without ".hwp" would give a packed file with the document's own name, so packing it
    // must fail.
    EXPECT_FALSE(PackBook(m_folder, "plain.doc")) << "the packed file would replace the document";

    // A missing book returns an empty path and, unlike a missing chapter, logs nothing.
    EXPECT_EQ(UnpackBook(m_folder, "NOBOOK"), "");
    EXPECT_TRUE(LoggedMessages().empty());

    // With the document removed, UnpackBook must restore it from B1.qxb, whose entry is encrypted
    // under book_password.
    std::filesystem::remove(Path("B1.hwp"));
    EXPECT_EQ(UnpackBook(m_folder, "B1"), Path("B1.hwp"));
    EXPECT_EQ(ReadFile(Path("B1.hwp")), SampleDocument(40000, 5));
    EXPECT_EQ(ReadEntryText(Path("B1.qxb"), "dump.dat", GetSetting("book_password")), SampleDocument(40000, 5));
}

TEST_F(PackedFilesTest, BundleTakesABackupWhenThePackedChapterIsMissing)
{
    WriteFile(Path("c1.hwp"), SampleDocument(8000, 6));
    WriteFile(Path("a1.hwp"), SampleDocument(8000, 7));
    // Packing sets the chapter password on the shared component; the bundle must not use it.
    ASSERT_TRUE(PackChapter(m_folder, "c1", SourceDocument::Delete));
    ASSERT_TRUE(PackChapter(m_folder, "a1", SourceDocument::Delete));
    // c2 has no packed file in the book folder, only a copy in the backup folder.
    WriteFile(m_backupFolder + "/c2.qxe", "backup of c2");

    // The bundle is named from the book and the number, giving B1_3.zip. Its entries are the
    // chapters in order, then the answer chapters. They read with an empty password, c1's entry
    // matches its packed file byte for byte, and the fallback to c2's backup logs two lines.
    const std::string bundle = MakeUploadBundle({"c1", "c2"}, m_folder, m_backupFolder, "B1", 3, {"a1"});
    EXPECT_EQ(bundle, Path("B1_3.zip"));
    EXPECT_EQ(EntryNames(bundle), (std::vector<std::string>{"c1.qxe", "c2.qxe", "a1.qxe"}));
    EXPECT_EQ(ReadEntryText(bundle, "c1.qxe", ""), ReadFile(Path("c1.qxe")));
    EXPECT_EQ(ReadEntryText(bundle, "c2.qxe", ""), "backup of c2");
    EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{"c2 addzip fail", "c2 backup 파일 add"}));
}

TEST_F(PackedFilesTest, BundleWithAChapterMissingEverywhereIsEmpty)
{
    for (const char* name : {"c1", "c3", "a1"}) {
        WriteFile(Path(std::string(name) + ".hwp"), name);
        ASSERT_TRUE(PackChapter(m_folder, name, SourceDocument::Delete));
    }
    // c2 is missing from both places, so an empty path is returned even though B1_4.zip is still
    // written. a2, also missing, adds neither an entry nor a log line.
    EXPECT_EQ(MakeUploadBundle({"c1", "c2", "c3"}, m_folder, m_backupFolder, "B1", 4, {"a1", "a2"}), "");
    // The chapters stop at the missing one; the answer chapters are still added.
    EXPECT_EQ(EntryNames(Path("B1_4.zip")), (std::vector<std::string>{"c1.qxe", "a1.qxe"}));
    EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{"c2 addzip fail", "c2 backup 파일도 없음"}));
}

TEST_F(PackedFilesTest, BackupCopiesOverAnOlderBackupAndLogsFailures)
{
    const std::string packed = Path("c1.qxe");
    const std::string backup = m_backupFolder + "/c1.qxe";
    // The source does not exist, so no backup file appears; this call logs the first of the two
    // lines checked below.
    BackupChapterFile(packed, m_backupFolder);
    EXPECT_FALSE(PathExists(backup));

    WriteFile(packed, "first");
    BackupChapterFile(packed, m_backupFolder);
    WriteFile(packed, "second");
    // A second backup replaces the first.
    BackupChapterFile(packed, m_backupFolder);
    EXPECT_EQ(ReadFile(backup), "second");

    std::filesystem::remove_all(m_backupFolder);
    // With the backup folder gone, copying fails and logs the second line.
    BackupChapterFile(packed, m_backupFolder);
    EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{packed + " backup 불가", packed + " backup 실패"}));

    // A missing source together with an empty backup folder logs nothing more.
    BackupChapterFile(Path("missing.qxe"), "");
    EXPECT_EQ(LoggedMessages().size(), 2u);
}

TEST_F(PackedFilesTest, LogLinesAreWhollyInTheAnsiCodePage)
{
    // LoggedMessages returns the raw bytes, which here are in CP949. Converting each line back to
    // UTF-8 must recover every text whole, including the path and name parts. The lines are listed
    // in the order the calls made them.
    CScopedEnvironment codepage("KESTRIN_ANSI_CODEPAGE", "CP949");
    EXPECT_EQ(UnpackChapter(m_folder, "missing"), "");
    EXPECT_FALSE(PackChapter(m_folder, "missing", SourceDocument::Delete));
    WriteFile(m_backupFolder + "/c2.qxe", "backup of c2");
    // The answer list is empty. c2 comes from its backup, and c3, missing everywhere, makes the
    // result empty.
    EXPECT_EQ(MakeUploadBundle({"c2", "c3"}, m_folder, m_backupFolder, "B1", 1, {}), "");
    BackupChapterFile(Path("gone.qxe"), m_backupFolder);

    // Read back through the code page, every line is the text it was written as.
    std::vector<std::string> messages;
    for (const std::string& message : LoggedMessages())
        messages.push_back(AnsiToUtf8Text(message));
    EXPECT_EQ(messages, (std::vector<std::string>{m_folder + "압축 해제 실패", Path("missing.qxe") + "압축 실패",
                                                  "c2 addzip fail", "c2 backup 파일 add", "c3 addzip fail",
                                                  "c3 backup 파일도 없음", Path("gone.qxe") + " backup 불가"}));
}

TEST_F(PackedFilesTest, OutsideNamesCannotForgeALogLine)
{
    // The names carry CR LF and a fake stamp. If the number of CR LF pairs equals the number of
    // messages and no newline precedes the fake date, the names did not start new lines.
    EXPECT_FALSE(PackChapter(m_folder, "c1\r\n2099-01-01 00:00:00 -- FORGED", SourceDocument::Delete));
    EXPECT_EQ(MakeUploadBundle({"c2\r\n2099-01-01 00:00:00 -- FORGED"}, m_folder, m_backupFolder, "B1", 2, {}), "");
    const std::string log = ReadFile(GetActionLogPath());
    EXPECT_EQ(CountOccurrences(log, "\r\n"), LoggedMessages().size()) << log;
    EXPECT_EQ(log.find("\n2099-01-01"), std::string::npos) << log;
}

} // namespace
