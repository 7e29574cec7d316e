// Building an exam section the way the item layout does: a two-column section template,
// and for every item an item frame inserted at the end, its five areas filled (question
// and choices documents inserted, number, key and lecture number typed), with the caret
// status read after each step and line breaks added until the next item starts at the top
// of a column line. The time per item must not grow with the number of items.

#include "docengine/ColumnPadding.h"
#include "docengine/Document.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>

#include <string>

namespace {

const char* const kQuestionLines[] = {
    "다음 글을 읽고 물음에 답하시오. 우리 조상들은 자연과 더불어 살아가는 지혜를 지니고 있었다.",
    "봄이 되면 논밭을 갈고 씨를 뿌렸으며, 가을에는 거둔 곡식을 이웃과 나누었다. 이러한 삶의 방식은 오늘날에도 "
    "공동체의 가치를 일깨워 준다.",
    "윗글의 내용과 일치하지 않는 것은?",
};
const char* const kChoices[] = {
    "① 조상들은 자연을 존중하였다.", "② 곡식은 이웃과 나누었다.", "③ 봄에는 씨를 뿌렸다.",
    "④ 공동체의 가치는 사라졌다.", "⑤ 삶의 방식이 오늘날에도 의미가 있다.",
};

CDocument MakeSectionTemplate()
{
    CDocument section;
    CPageGeometry geometry;
    geometry.columnCount = 2;
    section.SetPageGeometry(geometry);
    CDocument header;
    header.InsertField("section_name");
    header.InsertText("\t");
    header.InsertField("page_grade_name");
    section.AddPageArea(AreaKind::Header, AreaPages::All, header);
    return section;
}

CDocument MakeFrame()
{
    CDocument frame;
    frame.InsertField("EXAM_NO_AREA");
    frame.MoveDocEnd();
    frame.InsertText(". ");
    frame.InsertField("EXAM_AREA");
    frame.MoveDocEnd();
    frame.InsertText("\r\n");
    frame.InsertField("OBJ_AREA");
    frame.MoveDocEnd();
    frame.InsertText("\r\n");
    frame.InsertField("EXAM_KEY_AREA");
    frame.MoveDocEnd();
    frame.InsertField("HIDDEN_AREA");
    return frame;
}

CDocument MakeQuestion()
{
    CDocument question;
    for (size_t i = 0; i < std::size(kQuestionLines); ++i)
        question.InsertText(std::string(kQuestionLines[i]) + (i + 1 < std::size(kQuestionLines) ? "\r\n" : ""));
    return question;
}

CDocument MakeChoices()
{
    CDocument choices;
    for (size_t i = 0; i < std::size(kChoices); ++i)
        choices.InsertText(std::string(kChoices[i]) + (i + 1 < std::size(kChoices) ? "\r\n" : ""));
    return choices;
}

void Fill(CDocument& document, const std::string& area, int number, const CDocument* inserted, const std::string& text)
{
    std::string name = area + "{{" + std::to_string(number) + "}}";
    if (!document.GoToField(name, FieldCaret::Start, FieldSelect::None))
        return;
    if (inserted)
        (void)document.InsertDocument(*inserted, {});
    else
        document.InsertText(text);
    benchmark::DoNotOptimize(document.GetCaretStatus());
}

void LayOutItems(CDocument& document, int count, const CDocument& frame, const CDocument& question,
                 const CDocument& choices)
{
    for (int i = 0; i < count; ++i) {
        if (i == 0) {
            document.MoveDocBegin();
        } else {
            PadToColumnTop(CColumnPaddingSteps{[&document] { document.MoveDocEnd(); },
                                               [&document] { return document.GetCaretStatus().line; },
                                               [&document] { document.BreakLine(); }});
        }
        (void)document.InsertDocument(frame, {});
        benchmark::DoNotOptimize(document.GetCaretStatus());
        Fill(document, "EXAM_AREA", i, &question, {});
        Fill(document, "OBJ_AREA", i, &choices, {});
        char number[16];
        std::snprintf(number, sizeof number, "%02d", i + 1);
        Fill(document, "EXAM_NO_AREA", i, nullptr, number);
        Fill(document, "HIDDEN_AREA", i, nullptr, std::to_string(100000 + i));
        Fill(document, "EXAM_KEY_AREA", i, nullptr, "◈강의번호 : " + std::to_string(100000 + i));
    }
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_SectionItemLayout(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CDocument frame = MakeFrame();
    CDocument question = MakeQuestion();
    CDocument choices = MakeChoices();
    int pages = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        double cpuStart = CpuSeconds();
        auto wallStart = std::chrono::steady_clock::now();
        CDocument document = MakeSectionTemplate();
        LayOutItems(document, count, frame, question, choices);
        pages = document.GetPageCount();
        benchmark::DoNotOptimize(pages);
        cpuSeconds += CpuSeconds() - cpuStart;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double items = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["pages"] = pages;
    // Plain numbers: microseconds of processor and of wall-clock time per item, and the
    // process's peak resident memory (run one size per process to read it for that size).
    state.counters["cpu_us_per_item"] = cpuSeconds * 1e6 / items;
    state.counters["wall_us_per_item"] = wallSeconds * 1e6 / items;
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(BM_SectionItemLayout)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
