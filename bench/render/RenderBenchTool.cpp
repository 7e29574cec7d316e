// The engine's side of the export comparison, one process per step as a user would run it:
//   render_bench_tool make <pages> <document> <text>   two-column Korean exam text of at
//                                                     least <pages> pages, and its paragraphs
//                                                     one a line for the peer's document
//   render_bench_tool pdf <document> <pdf>             load, lay out, write every page
//   render_bench_tool png <document> <png> [dpi]       load, lay out, write the first page

#include "docengine/Document.h"
#include "docengine/DocumentFile.h"
#include "docengine/render/DocumentRender.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kSentences[] = {
    "우리 조상들은 자연과 더불어 살아가는 지혜를 지니고 있었다.",
    "글쓴이는 고향의 풍경을 떠올리며 지나간 시절을 그리워한다.",
    "이 시에서 화자는 계절의 변화를 통해 삶의 무상함을 노래하고 있다.",
    "언어는 사회적 약속이므로 개인이 마음대로 바꿀 수 없다.",
    "훈민정음은 백성을 가르치는 바른 소리라는 뜻을 담고 있다.",
    "설명하는 글은 대상에 대한 정보를 객관적으로 전달하는 데 목적이 있다.",
    "인물 간의 갈등은 사건을 전개시키고 주제를 드러내는 역할을 한다.",
    "논설문에서 필자는 타당한 근거를 들어 자신의 주장을 펼친다.",
};
const char* const kChoices[] = {"① ", "② ", "③ ", "④ ", "⑤ "};

// A small deterministic generator so that both programs get the very same text.
struct CSequence {
    uint32_t state = 12345;
    size_t Next(size_t bound)
    {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    }
};

std::vector<std::string> ExamItem(int number, CSequence& sequence)
{
    std::vector<std::string> paragraphs;
    paragraphs.push_back(std::to_string(number) + ". 다음 글을 읽고 물음에 답하시오.");
    std::string passage;
    for (int i = 0; i < 4; ++i)
        passage += std::string(kSentences[sequence.Next(std::size(kSentences))]) + " ";
    paragraphs.push_back(passage);
    paragraphs.push_back("윗글에 대한 설명으로 가장 적절한 것은?");
    for (const char* choice : kChoices)
        paragraphs.push_back(choice + std::string(kSentences[sequence.Next(std::size(kSentences))]));
    paragraphs.emplace_back();
    return paragraphs;
}

int Make(int pages, const std::string& documentPath, const std::string& textPath)
{
    CDocument document;
    CPageGeometry geometry;
    geometry.columnCount = 2;
    document.SetPageGeometry(geometry);
    CCharShape shape;
    shape.fontFamily = "NanumMyeongjo";
    shape.size = 10;
    document.SetTypingCharShape(shape);
    std::ofstream text(textPath, std::ios::binary);
    CSequence sequence;
    bool first = true;
    for (int number = 1; document.GetPageCount() < pages; ++number) {
        for (const std::string& paragraph : ExamItem(number, sequence)) {
            if (!first)
                document.BreakParagraph();
            first = false;
            document.InsertText(paragraph);
            text << paragraph << "\n";
        }
    }
    if (!text.good())
        return 1;
    auto saved = SaveDocumentFile(document, documentPath);
    if (!saved) {
        std::fprintf(stderr, "%s\n", saved.GetError().message.c_str());
        return 1;
    }
    std::printf("%d pages\n", document.GetPageCount());
    return 0;
}

int Export(const std::string& mode, const std::string& documentPath, const std::string& outPath, double dpi)
{
    auto document = LoadDocumentFile(documentPath);
    if (!document) {
        std::fprintf(stderr, "%s\n", document.GetError().message.c_str());
        return 1;
    }
    Result<void> written = mode == "pdf" ? RenderDocumentPdf(*document, outPath)
                                         : RenderPagePng(*document, 0, dpi, outPath);
    if (!written) {
        std::fprintf(stderr, "%s\n", written.GetError().message.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "make")
        return Make(std::atoi(args[1].c_str()), args[2], args[3]);
    if (args.size() == 3 && args[0] == "pdf")
        return Export("pdf", args[1], args[2], 0);
    if ((args.size() == 3 || args.size() == 4) && args[0] == "png")
        return Export("png", args[1], args[2], args.size() == 4 ? std::atof(args[3].c_str()) : 96);
    std::fprintf(stderr, "usage: render_bench_tool make <pages> <document> <text> | pdf <document> <pdf> | "
                         "png <document> <png> [dpi]\n");
    return 2;
}
