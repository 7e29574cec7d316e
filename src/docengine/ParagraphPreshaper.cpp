#include "docengine/ParagraphPreshaper.h"

#include "docengine/ShapedLineStore.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Who shapes a job's paragraph.
enum JobState : uint8_t {
    kOpen,          // nobody yet
    kWorkerShaping, // the worker, now
    kShaped,        // the worker, done: its lines are in the batch
    kCallerShapes,  // the layout, itself
};

} // namespace

struct CParagraphPreshaper::CBatch {
    // What the worker reads: copies of the paragraphs, and a model with the char shapes and
    // the objects that those paragraphs show.
    CDocumentModel model;
    std::vector<CParagraph> paragraphs; // one per job
    std::vector<CPreshapeJob> jobs;
    std::unique_ptr<std::atomic<uint8_t>[]> states;
    std::vector<std::shared_ptr<const CParagraphLines>> lines;
    std::atomic<bool> stop{false};

    CBatch(const CDocumentModel& source, std::vector<CPreshapeJob> taken)
        : jobs(std::move(taken)), states(std::make_unique<std::atomic<uint8_t>[]>(jobs.size())), lines(jobs.size())
    {
        model.charShapes = source.charShapes;
        paragraphs.reserve(jobs.size());
        for (const CPreshapeJob& job : jobs) {
            const CParagraph& paragraph = source.paragraphs[job.paragraph];
            CParagraph& copy = paragraphs.emplace_back();
            copy.cells = paragraph.cells;
            copy.shape = paragraph.shape;
            copy.endShape = paragraph.endShape;
            copy.version = paragraph.version;
            for (const CCell& cell : paragraph.cells) {
                if (cell.kind != InlineKind::Picture && cell.kind != InlineKind::Shape)
                    continue;
                if (const CDocumentObject* object = source.FindObject(cell.value))
                    model.objects.emplace(cell.value, *object);
            }
        }
    }

    // The worker's part: from the last job backwards, every job nobody took yet.
    void ShapeFromTheEnd()
    {
        for (size_t j = jobs.size(); j-- > 0 && !stop.load(std::memory_order_relaxed);) {
            uint8_t open = kOpen;
            if (!states[j].compare_exchange_strong(open, kWorkerShaping))
                continue;
            {
                const CPreshapeJob& job = jobs[j];
                auto shaped = ShapeParagraphLines(model, paragraphs[j], job.width, 0, job.number);
                lines[j] = LinesWithoutShapedText(*shaped);
                StoreLines(model, paragraphs[j], *lines[j]);
            }
            states[j].store(kShaped, std::memory_order_release);
        }
    }
};

namespace {

// One thread for the whole program. A batch handed over while it still works on another
// waits for it, replacing any batch that was waiting before. It is never destroyed: at exit
// it may still be waiting for work.
class CPreshapeWorker {
public:
    static CPreshapeWorker& Get()
    {
        static CPreshapeWorker* worker = new CPreshapeWorker;
        return *worker;
    }

    void Submit(std::shared_ptr<CParagraphPreshaper::CBatch> batch)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_waiting)
                m_waiting->stop = true;
            m_waiting = std::move(batch);
        }
        m_submitted.notify_one();
    }

private:
    CPreshapeWorker() { std::thread([this] { Run(); }).detach(); }

    void Run()
    {
        for (;;) {
            std::shared_ptr<CParagraphPreshaper::CBatch> batch;
            {
                std::unique_lock lock(m_mutex);
                m_submitted.wait(lock, [&] { return m_waiting != nullptr; });
                batch = std::move(m_waiting);
            }
            batch->ShapeFromTheEnd();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_submitted;
    std::shared_ptr<CParagraphPreshaper::CBatch> m_waiting;
};

} // namespace

CParagraphPreshaper::~CParagraphPreshaper()
{
    Finish();
}

void CParagraphPreshaper::Start(const CDocumentModel& model, std::vector<CPreshapeJob> jobs)
{
    Finish();
    if (jobs.empty())
        return;
    m_batch = std::make_shared<CBatch>(model, std::move(jobs));
    CPreshapeWorker::Get().Submit(m_batch);
}

std::shared_ptr<const CParagraphLines> CParagraphPreshaper::Take(size_t paragraph, double width,
                                                                 const std::u32string& number)
{
    if (!m_batch)
        return nullptr;
    const auto& jobs = m_batch->jobs;
    auto found = std::lower_bound(jobs.begin(), jobs.end(), paragraph,
                                  [](const CPreshapeJob& job, size_t value) { return job.paragraph < value; });
    if (found == jobs.end() || found->paragraph != paragraph)
        return nullptr;
    const auto j = static_cast<size_t>(found - jobs.begin());
    uint8_t seen = kOpen;
    if (m_batch->states[j].compare_exchange_strong(seen, kCallerShapes, std::memory_order_acquire))
        return nullptr;
    // Still being shaped (the caller shapes it too rather than wait), or taken before.
    if (seen != kShaped || found->width != width || found->number != number)
        return nullptr;
    return m_batch->lines[j];
}

void CParagraphPreshaper::Finish()
{
    if (!m_batch)
        return;
    m_batch->stop = true;
    m_batch.reset();
}
