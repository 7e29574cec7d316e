// In-process costs of the outputs, on a laid-out document: the PDF of every page, and one
// page as the pictures the exports write (BMP at 180 dpi for the page pictures, PNG at 96
// dpi for the converter). Layout is done before timing starts, so these are drawing and
// encoding alone; the whole-process comparison with LibreOffice is compare_export.py.

#include "docengine/Document.h"
#include "docengine/render/DocumentRender.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

CDocument MakeExamText(int pages)
{
    CDocument document;
    CPageGeometry geometry;
    geometry.columnCount = 2;
    document.SetPageGeometry(geometry);
    for (int item = 1; document.GetPageCount() < pages; ++item) {
        document.InsertText(std::to_string(item) + ". 다음 글을 읽고 물음에 답하시오.");
        document.BreakParagraph();
        for (int i = 0; i < 6; ++i)
            document.InsertText("우리 조상들은 자연과 더불어 살아가는 지혜를 지니고 있었다. ");
        document.BreakParagraph();
        for (const char* choice : {"① ", "② ", "③ ", "④ ", "⑤ "}) {
            document.InsertText(std::string(choice) + "설명하는 글은 대상에 대한 정보를 객관적으로 전달한다.");
            document.BreakParagraph();
        }
    }
    return document;
}

std::string OutputPath(const char* name)
{
    return "/tmp/render-bench-" + std::to_string(::getpid()) + "-" + name;
}

void BM_PdfOfEveryPage(benchmark::State& state)
{
    CDocument document = MakeExamText(static_cast<int>(state.range(0)));
    const std::string path = OutputPath("doc.pdf");
    for (auto _ : state)
        if (!RenderDocumentPdf(document, path))
            state.SkipWithError("PDF export failed");
    state.SetItemsProcessed(state.iterations() * document.GetPageCount());
    std::remove(path.c_str());
}
BENCHMARK(BM_PdfOfEveryPage)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PagePicture(benchmark::State& state)
{
    CDocument document = MakeExamText(2);
    bool bmp = state.range(0) == 0;
    const std::string path = OutputPath(bmp ? "page.bmp" : "page.png");
    for (auto _ : state) {
        Result<void> written = bmp ? RenderPageBmp(document, 0, 180, 24, path) : RenderPagePng(document, 0, 96, path);
        if (!written)
            state.SkipWithError("picture export failed");
    }
    state.SetLabel(bmp ? "BMP 180 dpi" : "PNG 96 dpi");
    std::remove(path.c_str());
}
BENCHMARK(BM_PagePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
