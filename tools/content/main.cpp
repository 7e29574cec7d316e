// kestrin-content: authors the sample content.
//
//   kestrin-content installed HWP_FILE_FOLDER
//       the item frames and answer-sheet pieces installed with the program
//   kestrin-content content DATA_FOLDER CONTENT_FOLDER [--format-set NAME]...
//       the content folder that the local service serves (templates, archives, QR pictures)
//   kestrin-content preview CONTENT_FOLDER HWP_FILE_FOLDER PNG_FOLDER
//       sample pages put together from the generated files, as PNG pictures

#include "BookPreview.h"
#include "ContentFolder.h"
#include "ContentSources.h"
#include "InstalledDocuments.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kUsage[] =
    "usage: kestrin-content installed HWP_FILE_FOLDER\n"
    "       kestrin-content content DATA_FOLDER CONTENT_FOLDER [--format-set NAME]...\n"
    "       kestrin-content preview CONTENT_FOLDER HWP_FILE_FOLDER PNG_FOLDER\n";

// Prints the message with the program's name on standard error and returns exit status 1, so a
// failed step exits with 1 and a wrong command line with 2.
int Report(const Error& error)
{
    std::fprintf(stderr, "kestrin-content: %s\n", error.message.c_str());
    return 1;
}

// The arguments are those after "content": args[0] is the data folder, args[1] the content folder,
// and the rest must be pairs of "--format-set NAME"; main makes sure the two folders are there.
int RunContent(const std::vector<std::string>& args)
{
    CContentOptions options;
    // Whatever sets the options start with are dropped, so only the named sets are written, or
    // "basic" alone when none is named.
    options.formatSets.clear();
    for (size_t i = 2; i < args.size(); ++i) {
        // A stray word, or a trailing "--format-set" with no name, is a usage error: for "DATA
        // CONTENT --format-set", i is 2 and i + 1 is 3, which equals the size.
        if (args[i] != "--format-set" || i + 1 >= args.size()) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        options.formatSets.push_back(args[++i]);
    }
    if (options.formatSets.empty())
        options.formatSets.push_back("basic");
    // The sources are loaded before anything is written, and the summary line counts what they
    // held.
    auto sources = LoadContentSources(args[0]);
    if (!sources)
        return Report(sources.GetError());
    if (auto written = WriteContentFolder(*sources, args[1], options); !written)
        return Report(written.GetError());
    std::printf("kestrin-content: %zu items, %zu passages, %zu concept pages in %s\n", sources->items.size(),
                sources->passages.size(), sources->concepts.size(), args[1].c_str());
    return 0;
}

// The arguments are the content folder, the installed HWP file folder and the PNG folder, in that
// order.
int RunPreview(const std::vector<std::string>& args)
{
    CPreviewSources sources{args[0], args[1]};
    const std::string& out = args[2];
    struct Page {
        const char* name;
        Result<CDocument> document;
    };
    CPreviewSection exam;
    exam.itemKeys = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008};
    // The test section copies the exam section, so it keeps every other setting, and is renamed
    // and cut to two of its items.
    CPreviewSection test = exam;
    test.sectionName = "단원 평가";
    test.itemKeys = {1003, 1004};
    // Every page is composed before any is rendered; a failure waits in its Result, so the first
    // failing page in this order ends the run after the pages before it are already written.
    Page pages[] = {
        {"cover", ComposeCover(sources, "K24A")},
        {"divider", LoadTemplate(sources, "inside", 102)},
        {"contents", ComposeContents(sources, {"기출 문제\t7p", "단원 평가\t11p", "정답\t15p"})},
        {"memo", LoadTemplate(sources, "memo", 104)},
        {"unit", ComposeUnitPage(sources, 105, "문학의 갈래", {"시와 노래", "이야기와 삶"})},
        {"concept", LoadTemplate(sources, "s-concept", 110)},
        {"exam", ComposeExamSection(sources, exam, 111)},
        {"test", ComposeExamSection(sources, test, 112)},
        {"answer", ComposeAnswerSheet(sources, exam)},
    };
    for (Page& page : pages) {
        if (!page.document)
            return Report(page.document.GetError());
        auto rendered = RenderPages(*page.document, out, page.name, 80);
        if (!rendered)
            return Report(rendered.GetError());
        // Prints each path that rendering returns, one per line.
        for (const std::string& path : *rendered)
            std::printf("%s\n", path.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "installed") {
        if (auto written = WriteInstalledDocuments(args[1]); !written)
            return Report(written.GetError());
        return 0;
    }
    // Needs at least the two folders; RunContent checks the option words after them.
    if (args.size() >= 3 && args[0] == "content")
        return RunContent({args.begin() + 1, args.end()});
    if (args.size() == 4 && args[0] == "preview")
        return RunPreview({args.begin() + 1, args.end()});
    std::fputs(kUsage, stderr);
    return 2;
}
