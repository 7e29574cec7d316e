// One keystroke in the view of a book of 75, 300 or 1,200 pages, with what the view does
// after it: the edit goes in as an undo step, the pages are counted and measured again, the
// caret is placed and the caret's page (the visible one) is drawn into a frame. Every
// iteration is the same pair of keystrokes, a letter typed and deleted again with Backspace,
// so the time per iteration does not depend on how many iterations ran. Measured at the
// book's start, middle and end; "per_key" is the time of one keystroke.

#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"
#include "platform/hwpctrl/HwpView.h"
#include "platform/hwpctrl/Hwpctrl.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Paragraphs of the sample text per page, as the layout sets them on A4.
constexpr double kParagraphsPerPage = 6200.0 / 303.0;

void FillBook(CDocument& document, int paragraphs)
{
    std::string text;
    for (int i = 0; i < paragraphs; ++i) {
        text += std::to_string(i + 1) + ". 우리 조상들은 자연과 더불어 살아가는 지혜를 지니고 있었다. "
                "봄이 되면 논밭을 갈고 씨를 뿌렸으며, 가을에는 거둔 곡식을 이웃과 나누었다.\n";
    }
    document.InsertText(text);
}

// The book of the current size, kept from one run of the benchmark to the next: filling and
// laying out the largest one takes far longer than the keystrokes measured in it, and every
// iteration leaves the text as it found it.
struct CBook {
    int pagesAsked = 0;
    std::unique_ptr<CHwpctrl> control;
    std::unique_ptr<CHwpView> view;
};

CBook& BookOfPages(int pages)
{
    static CBook book;
    if (book.pagesAsked != pages) {
        book = {};
        book.pagesAsked = pages;
        book.control = std::make_unique<CHwpctrl>();
        book.view = std::make_unique<CHwpView>(*book.control);
        FillBook(book.control->GetDocument(), static_cast<int>(pages * kParagraphsPerPage + 0.5));
    }
    return book;
}

// What the view does after each keystroke.
void FollowKeystroke(CHwpView& view, CDocument& document)
{
    int counted = document.GetPageCount();
    for (int page = 0; page < counted; ++page)
        benchmark::DoNotOptimize(document.Layout().GetPageSize(page));
    auto caret = view.GetCaretBox();
    auto frame = document.BuildPageFrame(caret ? caret->page : 0);
    benchmark::DoNotOptimize(frame);
}

void TypeInBook(benchmark::State& state)
{
    CBook& book = BookOfPages(static_cast<int>(state.range(0)));
    CHwpView& view = *book.view;
    CDocument& document = book.control->GetDocument();
    const int pages = document.GetPageCount();
    // The last paragraph is the empty one after the text's final line break.
    const size_t lastLine = document.GetParagraphCount() - 2;
    const size_t paragraph = static_cast<size_t>(state.range(1)) * lastLine / 100;
    if (!document.MoveCaretTo({paragraph, 3})) {
        state.SkipWithError("the caret cannot go into the paragraph");
        return;
    }
    FollowKeystroke(view, document);
    for (auto _ : state) {
        view.TypeText("가");
        FollowKeystroke(view, document);
        view.PressKey(ViewKey::Backspace, {});
        FollowKeystroke(view, document);
    }
    state.counters["pages"] = pages;
    state.counters["per_key"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// One size after the other, so that each book is filled once.
BENCHMARK(TypeInBook)
    ->ArgNames({"pages", "at"})
    ->Args({75, 0})->Args({75, 50})->Args({75, 100})
    ->Args({300, 0})->Args({300, 50})->Args({300, 100})
    ->Args({1200, 0})->Args({1200, 50})->Args({1200, 100})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
