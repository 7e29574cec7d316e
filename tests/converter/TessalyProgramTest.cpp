// tessaly as the host starts it (velmora-host tessaly PATH, batch mode) and as a user runs
// it (manual mode, driven by an automation script), as whole processes on the headless
// backend.

#include "converter/TessalyNames.h"

#include "ConverterFixtures.h"
#include "CorpusText.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "platform/kernel/SharedBlock.h"

#include <cstdio>
#include <filesystem>

namespace {

// The failure report tessaly writes to its error output; both the missing-document test and the
// manual convert without a document look for it there.
const std::string kFailed = "[message] 문제지파일을 이미지파일로 변환하는데 실패하였습니다.";

class TessalyProgramTest : public CIsolatedFolderTest {
protected:
    // The shared block is removed both before and after each test, so a block left by one run
    // never reaches the next; the result is discarded, so a block that is not there does not fail
    // the test.
    TessalyProgramTest() { (void)CSharedBlock::Remove(kTessalyBlockName); }
    ~TessalyProgramTest() override { (void)CSharedBlock::Remove(kTessalyBlockName); }

    // When folder is given, the host runs in it, which lets a bare document name resolve against
    // that folder; the 40-second limit bounds each conversion.
    CProgramRun Host(const std::string& documentPath, const std::string& folder = "")
    {
        return RunProgram({BinaryFolder() + "/velmora-host", "tessaly", documentPath, "--timeout", "40"}, folder);
    }

    // The script is written into the test's folder and named through KESTRIN_AUTOMATION only while
    // the scoped variable lives, so only this run of tessaly is driven by it.
    CProgramRun RunManual(const std::string& script)
    {
        WriteFile(m_folder / "script.txt", script);
        CScopedEnvironment automation("KESTRIN_AUTOMATION", m_folder / "script.txt");
        return RunProgram({BinaryFolder() + "/tessaly"});
    }

    CTempFolder m_folder;
};

} // namespace

TEST_F(TessalyProgramTest, HostHandsOverADocumentAndThePictureAppearsBesideIt)
{
    struct Case {
        std::string document;
        std::string picture;
    };
    // Lower-case ".hwp" is dropped from the picture's name, while ".HWP" stays and gets ".png"
    // appended, just as GetPicturePath behaves in its own test.
    for (const Case& c : {Case{"Report.hwp", "Report.png"}, Case{"Report.HWP", "Report.HWP.png"}}) {
        CTempFolder folder;
        WriteSampleDocument(folder / c.document);
        const CProgramRun run = Host(folder / c.document);
        EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
        // The same status line also appears when the document is missing, so it does not tell
        // success from failure; the host's exit status and the picture do that.
        EXPECT_NE(run.output.find("tessaly ended with status 18"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("picture written: " + folder / c.picture), std::string::npos) << run.output;

        const CPngPicture picture = ReadPngPicture(folder / c.picture);
        // The picture has the A4 page's size, and afterwards the folder holds only the document
        // and its picture, with nothing else left beside them.
        EXPECT_EQ(picture.width, 794);
        EXPECT_EQ(picture.height, 1123);
        EXPECT_EQ(ListFolder(folder.Path()), (std::vector<std::string>{c.document, c.picture}));
        EXPECT_EQ(run.errors.find("[message]"), std::string::npos) << run.errors;
    }
    // After both runs the block can no longer be opened.
    EXPECT_FALSE(CSharedBlock::Open(kTessalyBlockName)) << "the host removes the block";
}

TEST_F(TessalyProgramTest, ABareDocumentNameIsConvertedInTheCurrentFolder)
{
    WriteSampleDocument(m_folder / "Report.hwp");
    // With the test's folder as the working directory and a bare name, the picture must appear in
    // that folder.
    const CProgramRun run = Host("Report.hwp", m_folder.Path());
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_EQ(ReadPngPicture(m_folder / "Report.png").width, 794);
}

TEST_F(TessalyProgramTest, AMissingDocumentReportsTheFailureAndLeavesAnOldPictureAlone)
{
    // A picture of an earlier run is not taken for a new one.
    WriteFile(m_folder / "Gone.png", "old");
    const CProgramRun run = Host(m_folder / "Gone.hwp");
    EXPECT_EQ(run.exitStatus, 1) << run.output << run.errors;
    EXPECT_NE(run.output.find("tessaly ended with status 18"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("no picture at " + m_folder / "Gone.png"), std::string::npos) << run.output;
    EXPECT_NE(run.errors.find(kFailed), std::string::npos) << run.errors;
    EXPECT_EQ(ReadFile(m_folder / "Gone.png"), "old");
    EXPECT_EQ(ListFolder(m_folder.Path()), std::vector<std::string>{"Gone.png"});
}

TEST_F(TessalyProgramTest, ManualDialogOpensConvertsIntoTheChosenFolderAndReports)
{
    WriteSampleDocument(m_folder / "Report.hwp");
    std::filesystem::create_directory(m_folder / "pictures");
    // Control 1004 opens the chooser, which is answered with the document; control 1001 is
    // expected to start on the document's folder with a trailing slash. The first convert goes
    // into "pictures", and the second, with 1001 emptied, must only complain.
    const CProgramRun run = RunManual("timeout 30\n"
                                          "expect mode manual\n"
                                          "expect shown yes\n"
                                          "click 1004\n"
                                          "answer-file \"" + m_folder / "Report.hwp" + "\"\n"
                                          "expect-control 1000 text \"" + m_folder / "Report.hwp" + "\"\n"
                                          "expect-control 1001 text \"" + m_folder.Path() + "/\"\n"
                                          "expect pages 2\n"
                                          "type 1001 \"" + m_folder / "pictures" + "\"\n"
                                          "click 1003\n"
                                          "answer-message ok\n"
                                          "type 1001 \"\"\n"
                                          "click 1003\n"
                                          "answer-message ok\n"
                                          "close\n");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    // Both messages must appear in this order and next to each other: the first convert's success,
    // then the complaint about the empty folder.
    EXPECT_NE(run.errors.find("[message] 이미지 저장 성공\n[message] 이미지가 저장될 폴더를 넣어세요.\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(ReadPngPicture(m_folder / "pictures/Report.png").height, 1123);
    // A single picture in "pictures" shows that the second convert, with no folder, wrote nothing
    // there.
    EXPECT_EQ(ListFolder(m_folder / "pictures"), std::vector<std::string>{"Report.png"});
}

TEST_F(TessalyProgramTest, TheAboutBoxOpensFromTheWindowMenu)
{
    // The about window is waited for by its title and its control 1100 is checked; clicking
    // control 1 must return to the main window before close.
    const CProgramRun run = RunManual("timeout 30\n"
                                          "system-menu\n"
                                          "menu 16\n"
                                          "wait window \"Tessaly 정보\"\n"
                                          "expect-control 1100 text \"Tessaly, 버전 1.0\"\n"
                                          "click 1\n"
                                          "wait window Tessaly\n"
                                          "close\n");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
}

TEST_F(TessalyProgramTest, AManualConvertWithoutADocumentFails)
{
    const CProgramRun run = RunManual("timeout 30\n"
                                          "type 1001 \"" + m_folder.Path() + "\"\n"
                                          "click 1003\n"
                                          "answer-message ok\n"
                                          "close\n");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.errors.find(kFailed), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("이미지 저장 성공"), std::string::npos) << run.errors;
    // Only the script remains: with no document opened, no picture is written anywhere in the
    // folder.
    EXPECT_EQ(ListFolder(m_folder.Path()), std::vector<std::string>{"script.txt"});
}

TEST_F(TessalyProgramTest, HostStopsATessalyThatOverrunsItsTimeLimit)
{
    // The host is given a shell script that sleeps 60 seconds as its program, far beyond the
    // 1-second limit.
    WriteFile(m_folder / "hanging", "#!/bin/sh\nexec sleep 60\n");
    std::filesystem::permissions(m_folder / "hanging", std::filesystem::perms::owner_all);
    WriteSampleDocument(m_folder / "Report.hwp");
    const CProgramRun run = RunProgram({BinaryFolder() + "/velmora-host", "tessaly", m_folder / "Report.hwp",
                                        "--program", m_folder / "hanging", "--timeout", "1"});
    // Exit status 3 and the message mark the overrun, and the block must be gone on this path too.
    EXPECT_EQ(run.exitStatus, 3) << run.output << run.errors;
    EXPECT_NE(run.errors.find("did not end within 1 seconds"), std::string::npos) << run.errors;
    EXPECT_FALSE(CSharedBlock::Open(kTessalyBlockName));
}

TEST_F(TessalyProgramTest, TheWordProcessorsOwnDocumentsBecomePictures)
{
    size_t converted = 0;
    // GTEST_SKIP returns from the test, so if the hwp corpus is missing after the hwpx documents
    // ran, the whole test still ends as skipped.
    for (const std::string format : {"hwpx", "hwp"}) {
        const std::string corpus = CorpusFolder(format);
        if (!PathExists(corpus))
            GTEST_SKIP() << "no corpus at " << corpus;
        for (const std::string& name : CorpusDocumentNames(format)) {
            SCOPED_TRACE(name);
            // The picture goes beside the document, so the document is converted from a copy.
            CTempFolder folder;
            const std::string document = folder / ("document." + format);
            WriteFile(document, ReadFile(corpus + "/" + name));
            const CProgramRun run = Host(document);
            // This document must fail with status 1, and it is neither checked for a picture nor
            // counted.
            if (name == "distribution.hwp") {
                // Its text is encrypted for the word processor's viewer: refused, no picture.
                EXPECT_EQ(run.exitStatus, 1) << run.output;
                continue;
            }
            EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
            // Every ".hwp" leaves the name, so "document.hwpx" gives "documentx.png".
            const CPngPicture picture = ReadPngPicture(folder / (format == "hwp" ? "document.png" : "documentx.png"));
            EXPECT_TRUE(picture.valid);
            EXPECT_GT(picture.width, 100);
            converted += picture.valid ? 1 : 0;
        }
    }
    // The count only reports how many valid pictures were made; nothing asserts on the total.
    std::printf("%zu corpus documents became pictures through the host\n", converted);
}
