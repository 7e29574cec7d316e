// kestrin-convert as a user runs it: one document to PDF, pictures or text, and a batch on
// several processes where some inputs are broken. Outputs are read back with poppler's tools
// and Cairo.

#include "docconvert/ConvertProcesses.h"

#include "ConverterFixtures.h"
#include "ProgramRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Runs the built converter from the test binary folder with the given arguments and returns the
// run's exit status, output and error text.
CProgramRun Convert(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {BinaryFolder() + "/kestrin-convert"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv);
}

// Reads the count printed after Pages:, where atoi skips the spaces after the six-character label;
// -1 means the label never appeared, for instance when pdfinfo cannot read the file.
int PdfPageCount(const std::string& path)
{
    const CProgramRun info = RunProgram({"pdfinfo", path});
    const size_t at = info.output.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.output.c_str() + at + 6);
}

} // namespace

TEST(ConvertProgramTest, OneDocumentBecomesAPdfPicturesTextOrHwpx)
{
    CTempFolder folder;
    WriteSampleDocument(folder / "sample.hwp");

    CProgramRun run = Convert({folder / "sample.hwp", folder / "sample.pdf"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(PdfPageCount(folder / "sample.pdf"), 2);
    // pdftotext given - as its output writes the text to standard output, where the expected text
    // is searched for.
    EXPECT_NE(RunProgram({"pdftotext", folder / "sample.pdf", "-"}).output.find("둘째 쪽"), std::string::npos);

    run = Convert({"--dpi", "150", folder / "sample.hwp", folder / "first.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const CPngPicture first = ReadPngPicture(folder / "first.png");
    EXPECT_EQ(first.width, 1240); // A4 at 150 dots per inch
    EXPECT_EQ(first.height, 1754);
    EXPECT_GT(first.darkPixels, 1000) << "the page's text is drawn";

    run = Convert({"--all-pages", folder / "sample.hwp", folder / "page.png"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    // 794 is the A4 width at 96 dots per inch (210 / 25.4 × 96 ≈ 793.7), the resolution used
    // without --dpi. --all-pages numbers its files after the output's stem and, as the listing
    // below shows, writes no page.png.
    EXPECT_EQ(ReadPngPicture(folder / "page-1.png").width, 794);
    EXPECT_TRUE(ReadPngPicture(folder / "page-2.png").valid);

    run = Convert({folder / "sample.hwp", folder / "sample.txt"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string text = ReadFile(folder / "sample.txt");
    // rfind from position 0 matches only at the start, so the text must begin with the expected
    // first lines.
    EXPECT_EQ(text.rfind("문제지 첫 쪽\n1. 다음 글을 읽고", 0), 0u) << text;
    EXPECT_NE(text.find("둘째 쪽"), std::string::npos);

    // HWPX, converted back to text, holds the same text.
    run = Convert({folder / "sample.hwp", folder / "sample.hwpx"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    // A ZIP local file header has 30 fixed bytes before the entry name, so mimetype must be the
    // first entry and stored uncompressed for its 19-byte content to follow the name directly.
    EXPECT_EQ(ReadFile(folder / "sample.hwpx").substr(30, 27), "mimetypeapplication/hwp+zip");
    run = Convert({folder / "sample.hwpx", folder / "again.txt"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(ReadFile(folder / "again.txt"), text);

    // The folder holds only the inputs and the requested outputs, so no temporary or extra file is
    // left.
    EXPECT_EQ(ListFolder(folder.Path()), (std::vector<std::string>{"again.txt", "first.png", "page-1.png", "page-2.png",
                                                                     "sample.hwp", "sample.hwpx", "sample.pdf",
                                                                     "sample.txt"}));
}

TEST(ConvertProgramTest, ABatchConvertsWhatItCanAndNamesWhatItCannot)
{
    CTempFolder folder;
    // --jobs 3 spreads eight inputs over three processes; the output folder is created beforehand
    // because an earlier result is put into it.
    std::vector<std::string> arguments = {"--to", "pdf", "--jobs", "3", "--out-dir", folder / "out"};
    for (int n = 1; n <= 5; ++n) {
        WriteSampleDocument(folder / ("doc" + std::to_string(n) + ".hwp"));
        arguments.push_back(folder / ("doc" + std::to_string(n) + ".hwp"));
    }
    WriteFile(folder / "garbage.hwp", "this is no document");
    WriteFile(folder / "empty.hwp", "");
    arguments.push_back(folder / "garbage.hwp");
    arguments.push_back(folder / "empty.hwp");
    // missing.hwp is never written, so the three failures differ: unreadable content, zero bytes
    // and a file that is absent.
    arguments.push_back(folder / "missing.hwp");
    // A PDF of an earlier run is neither replaced by nor taken for a failed conversion.
    std::filesystem::create_directories(folder / "out");
    WriteFile(folder / "out/garbage.pdf", "earlier");

    const CProgramRun run = Convert(arguments);
    // Failures give exit status 1 even though five documents were converted.
    EXPECT_EQ(run.exitStatus, 1) << run.errors;
    EXPECT_NE(run.errors.find("5 converted, 3 failed"), std::string::npos) << run.errors;
    for (const std::string bad : {"garbage.hwp: cannot open", "empty.hwp: cannot open", "missing.hwp: cannot open"})
        EXPECT_NE(run.errors.find(bad), std::string::npos) << bad << "\n" << run.errors;
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(PdfPageCount(folder / ("out/doc" + std::to_string(n) + ".pdf")), 2) << n;
    EXPECT_EQ(ReadFile(folder / "out/garbage.pdf"), "earlier");
    // Five new PDFs and the earlier garbage.pdf make six entries; the failed conversions add none.
    EXPECT_EQ(ListFolder(folder / "out").size(), 6u) << "no partial file is left behind";
}

TEST(ConvertProgramTest, AConversionThatCrashesCostsOnlyItsOwnDocument)
{
    // The third conversion also reports content it could not show, which comes back along.
    const std::vector<CConvertJob> jobs = {{"a", "a.pdf"}, {"crash", "crash.pdf"}, {"c", "c.pdf"}};
    // Indexed by job position, because the report callback receives the job's index rather than
    // the job.
    std::vector<CConvertOutcome> outcomes(jobs.size());
    size_t reports = 0;
    // Two worker processes run three jobs. The report lambda writes outcomes and reports by
    // reference and is checked here, so it runs in this process, while the abort in the convert
    // lambda must end only the child running it.
    ConvertInChildProcesses(
        jobs, 2,
        [](const CConvertJob& job) -> Result<CConverted> {
            if (job.input == "crash")
                std::abort();
            if (job.input == "c")
                return CConverted{2, {"table", "equation"}};
            // The count is the input's length plus 6, so job a gives 7, a value that has to travel
            // back from the child.
            return CConverted{static_cast<int>(job.input.size()) + 6, {}};
        },
        [&](size_t job, const CConvertOutcome& outcome) {
            outcomes[job] = outcome;
            ++reports;
        });
    // The crashed job is reported too, so every job gets exactly one report.
    EXPECT_EQ(reports, 3u);
    EXPECT_TRUE(outcomes[0].converted);
    EXPECT_EQ(outcomes[0].result.count, 7);
    EXPECT_TRUE(outcomes[0].result.unshown.empty());
    EXPECT_TRUE(outcomes[2].converted);
    EXPECT_EQ(outcomes[2].result.unshown, (std::vector<std::string>{"table", "equation"}));
    // The aborted child yields an outcome marked not converted with a message naming the crash,
    // while job c still converts.
    EXPECT_FALSE(outcomes[1].converted);
    EXPECT_NE(outcomes[1].message.find("crashed"), std::string::npos) << outcomes[1].message;
}
