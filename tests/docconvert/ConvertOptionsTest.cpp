// The converter's command line: what each form asks for, and the mistakes it refuses before
// anything is written.

#include "docconvert/ConvertOptions.h"

#include <gtest/gtest.h>

namespace {

// One command line the parser must accept, with the format, the output paths in input order and
// the worker count it must produce.
struct Accepted {
    std::vector<std::string> arguments;
    OutputFormat format;
    std::vector<std::string> outputs;
    int workers;
};

struct Refused {
    std::vector<std::string> arguments;
    std::string message; // part of the error
};

} // namespace

TEST(ConvertOptionsTest, TheOutputsExtensionOrToPicksTheFormatAndNamesTheOutputs)
{
    // An explicit output's extension picks the format in any letter case. With --to, each input
    // keeps its folder and stem and takes the format's extension, unless --out-dir names the
    // folder. After --, an argument starting with a dash is an input.
    const Accepted cases[] = {
        {{"a.hwp", "out/a.PDF"}, OutputFormat::Pdf, {"out/a.PDF"}, 1},
        {{"a.hwp", "a.png", "--dpi", "150"}, OutputFormat::Png, {"a.png"}, 1},
        {{"a.hwp", "notes.txt"}, OutputFormat::Text, {"notes.txt"}, 1},
        {{"a.hwp", "b.HWPX"}, OutputFormat::Hwpx, {"b.HWPX"}, 1},
        {{"--to", "png", "x/a.hwp", "y/b.hwpx"}, OutputFormat::Png, {"x/a.png", "y/b.png"}, 2},
        {{"--to", "text", "--out-dir", "out", "a.hwp", "b.hwpx", "c.hwp"},
         OutputFormat::Text,
         {"out/a.txt", "out/b.txt", "out/c.txt"},
         3},
        {{"--jobs", "1", "--to", "PDF", "a.hwp", "b.hwp"}, OutputFormat::Pdf, {"a.pdf", "b.pdf"}, 1},
        {{"--to", "pdf", "--", "-dash.hwp"}, OutputFormat::Pdf, {"-dash.pdf"}, 1},
    };
    for (const Accepted& c : cases) {
        // Cases differ at both ends of their argument lists, so the first and last arguments label
        // a failure.
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        // Every case has at most three documents and 4 is passed, so the expected worker count is
        // the document count, or 1 where --jobs 1 asks for it.
        auto plan = ParseConvertArguments(c.arguments, 4);
        ASSERT_TRUE(plan) << plan.GetError().message;
        EXPECT_EQ(plan->settings.format, c.format);
        std::vector<std::string> outputs;
        for (const CConvertJob& job : plan->jobs)
            outputs.push_back(job.output);
        EXPECT_EQ(outputs, c.outputs);
        EXPECT_EQ(plan->workers, c.workers) << "never more workers than documents";
    }
    // Options may come before the input and output, and --all-pages asks for every page as a PNG.
    auto resolution = ParseConvertArguments({"--all-pages", "--dpi", "300", "a.hwp", "a.png"}, 2);
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->settings.dotsPerInch, 300);
    EXPECT_EQ(resolution->settings.pngPages, PngPages::All);
}

TEST(ConvertOptionsTest, MistakesAreRefusedWithWhatIsWrong)
{
    // Two inputs collide when they resolve to one output path: the same stem from two folders sent
    // into one --out-dir, or .hwp and .hwpx of one stem converted in place.
    const Refused cases[] = {
        {{"a.hwp"}, "one input and one output"},
        {{"a.hwp", "b.hwp", "c.pdf"}, "one input and one output"},
        {{"a.hwp", "a.doc"}, "must end in .pdf, .png, .txt or .hwpx"},
        {{"a.hwp", "a.text"}, "must end in .pdf, .png, .txt or .hwpx"},
        {{"--to", "doc", "a.hwp"}, "unknown format \"doc\""},
        {{"--to", "pdf"}, "no input documents"},
        {{"--to", "pdf", "one/a.hwp", "two/a.hwp", "--out-dir", "out"}, "the same output"},
        {{"--to", "pdf", "a.hwp", "a.hwpx"}, "the same output"},
        {{"--dpi", "5", "a.hwp", "a.png"}, "--dpi takes a whole number from 10 to 1200"},
        {{"--dpi", "96x", "a.hwp", "a.png"}, "--dpi takes a whole number"},
        {{"--jobs", "0", "--to", "pdf", "a.hwp"}, "--jobs takes a whole number from 1 to 256"},
        {{"--all-pages", "a.hwp", "a.pdf"}, "--all-pages is for PNG"},
        {{"--out-dir", "o", "a.hwp", "a.pdf"}, "--out-dir goes with --to"},
        {{"--frobnicate", "a.hwp", "a.pdf"}, "unknown option --frobnicate"},
        {{"a.hwp", "a.pdf", "--dpi"}, "--dpi needs a value"},
    };
    for (const Refused& c : cases) {
        auto plan = ParseConvertArguments(c.arguments, 4);
        ASSERT_FALSE(plan) << c.message;
        // Only part of the message is matched, so the wording around it can change.
        EXPECT_NE(plan.GetError().message.find(c.message), std::string::npos) << plan.GetError().message;
    }
}
