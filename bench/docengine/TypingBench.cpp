// One keystroke in the view of a book of 75, 300 or 1,200 pages, with what the view does
// after it: the edit goes in as an undo step, the pages are counted and measured as far as
// they are laid out, the caret is placed and its page found, and the caret's page (the
// visible one) is drawn into a frame. Then what the view does while the author pauses: the
// rest of the pages is laid out, a stretch at a time, and counted and measured again. Every
// iteration is the same pair of keystrokes, a letter typed and deleted again with Backspace,
// so the time per iteration does not depend on how many iterations ran. Measured at the
// book's start, middle and end; "per_key" is the CPU time of one keystroke and what follows
// it before the author sees it, "settle_per_key" the time of the pause's work after it. A
// second benchmark does the same with Enter and Backspace, which move everything after the
// caret; a third does that in a book of chapters that each begin on a new page, as study
// books do; a fourth does what the second does with the caches emptied in every pause.

#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"
#include "platform/hwpctrl/HwpView.h"
#include "platform/hwpctrl/Hwpctrl.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Paragraphs of the sample text per page, as the layout sets them on A4.
constexpr double kParagraphsPerPage = 6200.0 / 303.0;

// Pages of a chapter in the book of chapters.
constexpr int kChapterPages = 6;

enum class BookStructure { OneFlow, Chapters };

void FillBook(CDocument& document, int paragraphs, BookStructure structure)
{
    const int chapterParagraphs = structure == BookStructure::Chapters
                                      ? static_cast<int>(kChapterPages * kParagraphsPerPage)
                                      : paragraphs;
    std::string text;
    for (int i = 0; i < paragraphs; ++i) {
        text += std::to_string(i + 1) + ". 우리 조상들은 자연과 더불어 살아가는 지혜를 지니고 있었다. "
                "봄이 되면 논밭을 갈고 씨를 뿌렸으며, 가을에는 거둔 곡식을 이웃과 나누었다.\n";
        if ((i + 1) % chapterParagraphs == 0 && i + 1 < paragraphs) {
            document.InsertText(text);
            document.BreakPage();
            text.clear();
        }
    }
    document.InsertText(text);
}

// The book of the current size, kept from one run of the benchmark to the next: filling and
// laying out the largest one takes far longer than the keystrokes measured in it, and every
// iteration leaves the text as it found it.
struct CBook {
    int pagesAsked = 0;
    BookStructure structure = BookStructure::OneFlow;
    std::unique_ptr<CHwpctrl> control;
    std::unique_ptr<CHwpView> view;
};

CBook& BookOfPages(int pages, BookStructure structure)
{
    static CBook book;
    if (book.pagesAsked != pages || book.structure != structure) {
        book = {};
        book.pagesAsked = pages;
        book.structure = structure;
        book.control = std::make_unique<CHwpctrl>();
        book.view = std::make_unique<CHwpView>(*book.control);
        FillBook(book.control->GetDocument(), static_cast<int>(pages * kParagraphsPerPage + 0.5), structure);
    }
    return book;
}

// The view measures the pages: their count and every page's size, as far as known.
void MeasurePages(CHwpctrl& control)
{
    const int counted = control.ProvisionalPageCount();
    for (int page = 0; page < counted; ++page)
        benchmark::DoNotOptimize(control.GetProvisionalPageSize(page));
}

// What the view does after each keystroke.
void FollowKeystroke(CHwpView& view, CHwpctrl& control)
{
    MeasurePages(control);
    auto caret = view.GetCaretBox();
    benchmark::DoNotOptimize(control.GetCaretPage());
    auto frame = control.GetDocument().BuildPageFrame(caret ? caret->page : 0);
    benchmark::DoNotOptimize(frame);
}

// What the view does while the author pauses after a keystroke; returns its time.
std::chrono::steady_clock::duration SettleAfterKeystroke(CHwpctrl& control)
{
    const auto start = std::chrono::steady_clock::now();
    while (!control.SettleLayout()) {
    }
    MeasurePages(control);
    return std::chrono::steady_clock::now() - start;
}

// Whether the pause leaves the processor's caches as the view's work left them, or runs over
// other memory afterwards, as the window's drawing and other programs do between keys.
enum class Caches { AsLeft, Emptied };

// Writes to every cache line of a buffer larger than the processor's caches.
void EmptyCaches()
{
    static std::vector<char> other(64 << 20);
    for (size_t i = 0; i < other.size(); i += 64)
        ++other[i];
    benchmark::DoNotOptimize(other.data());
}

// Presses `key` and then `back`, which takes it back, once per iteration, with the caret
// three letters into the paragraph at range(1) percent of the book.
void MeasureKeystrokes(benchmark::State& state, BookStructure structure, const std::function<void(CHwpView&)>& key,
                       const std::function<void(CHwpView&)>& back, Caches caches = Caches::AsLeft)
{
    CBook& book = BookOfPages(static_cast<int>(state.range(0)), structure);
    CHwpView& view = *book.view;
    CHwpctrl& control = *book.control;
    CDocument& document = control.GetDocument();
    const int pages = document.GetPageCount();
    // The last paragraph is the empty one after the text's final line break.
    const size_t lastLine = document.GetParagraphCount() - 2;
    const size_t paragraph = static_cast<size_t>(state.range(1)) * lastLine / 100;
    if (!document.MoveCaretTo({paragraph, 3})) {
        state.SkipWithError("the caret cannot go into the paragraph");
        return;
    }
    FollowKeystroke(view, control);
    SettleAfterKeystroke(control);
    std::chrono::steady_clock::duration settling{};
    auto settle = [&] {
        state.PauseTiming();
        settling += SettleAfterKeystroke(control);
        if (caches == Caches::Emptied)
            EmptyCaches();
        state.ResumeTiming();
    };
    for (auto _ : state) {
        key(view);
        FollowKeystroke(view, control);
        settle();
        back(view);
        FollowKeystroke(view, control);
        settle();
    }
    const double keys = static_cast<double>(state.iterations()) * 2;
    state.counters["pages"] = pages;
    state.counters["per_key"] = benchmark::Counter(keys, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["settle_per_key"] = std::chrono::duration<double>(settling).count() / keys;
}

void Backspace(CHwpView& view)
{
    view.PressKey(ViewKey::Backspace, {});
}

// A letter typed and deleted: the paragraph keeps its lines, so the flow after it is
// where it was.
void TypeInBook(benchmark::State& state)
{
    MeasureKeystrokes(state, BookStructure::OneFlow, [](CHwpView& view) { view.TypeText("가"); }, Backspace);
}

// Enter and Backspace: everything after the caret moves down a line and back, and is
// placed again up to the end (these books have no page break or section to stop at).
void BreakParagraphInBook(benchmark::State& state)
{
    MeasureKeystrokes(state, BookStructure::OneFlow, [](CHwpView& view) { view.PressKey(ViewKey::Enter, {}); },
                      Backspace);
}

// Enter and Backspace in a book whose chapters each begin on a new page: what moves ends at
// the next chapter, and the flow from there on is where it was.
void BreakParagraphInChapters(benchmark::State& state)
{
    MeasureKeystrokes(state, BookStructure::Chapters, [](CHwpView& view) { view.PressKey(ViewKey::Enter, {}); },
                      Backspace);
}

// The same with the caches emptied in every pause: a keystroke then reads the document
// from memory in every book, so that what is left of its growth with the book's size is
// the work's own, not the pause's traces in the caches.
void BreakParagraphInBookFromMemory(benchmark::State& state)
{
    MeasureKeystrokes(
        state, BookStructure::OneFlow, [](CHwpView& view) { view.PressKey(ViewKey::Enter, {}); }, Backspace,
        Caches::Emptied);
}

// One size after the other, so that each book is filled once per benchmark.
void BookSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"pages", "at"});
    for (int pages : {75, 300, 1200}) {
        for (int at : {0, 50, 100})
            benchmark->Args({pages, at});
    }
    benchmark->Unit(benchmark::kMillisecond);
}
BENCHMARK(TypeInBook)->Apply(BookSizes);
BENCHMARK(BreakParagraphInBook)->Apply(BookSizes);
BENCHMARK(BreakParagraphInChapters)->Apply(BookSizes);
BENCHMARK(BreakParagraphInBookFromMemory)->Apply(BookSizes);

} // namespace

BENCHMARK_MAIN();
