// One keystroke in the view of a 300-page book, with what the view does after it: the
// letter goes in as an undo step, the pages are counted and measured again, the caret is
// placed and the caret's page (the visible one) is drawn into a frame. Measured at the
// book's start, middle and end: the layout starts again only from the changed paragraph,
// and its lines are shaped again only for that paragraph.

#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"
#include "platform/hwpctrl/HwpView.h"
#include "platform/hwpctrl/Hwpctrl.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kParagraphs = 6200;

void FillBook(CDocument& document)
{
    std::string text;
    for (int i = 0; i < kParagraphs; ++i) {
        text += std::to_string(i + 1) + ". 우리 조상들은 자연과 더불어 살아가는 지혜를 지니고 있었다. "
                "봄이 되면 논밭을 갈고 씨를 뿌렸으며, 가을에는 거둔 곡식을 이웃과 나누었다.\n";
    }
    document.InsertText(text);
}

void TypeInBook(benchmark::State& state)
{
    CHwpctrl control;
    CHwpView view(control);
    CDocument& document = control.GetDocument();
    FillBook(document);
    const int pages = document.GetPageCount();
    const size_t paragraph = static_cast<size_t>(state.range(0)) * (document.GetParagraphCount() - 1) / 100;
    document.MoveCaretTo({paragraph, 3});
    for (auto _ : state) {
        view.TypeText("가");
        int counted = document.GetPageCount();
        for (int page = 0; page < counted; ++page)
            benchmark::DoNotOptimize(document.Layout().GetPageSize(page));
        auto caret = view.GetCaretBox();
        auto frame = document.BuildPageFrame(caret ? caret->page : 0);
        benchmark::DoNotOptimize(frame);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(TypeInBook)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
