#include "generate/ChapterUnpacker.h"

#include "docengine/DocumentFile.h"
#include "storage/PackedFiles.h"

#include <cstdio>

namespace {

// How far the unpacking runs ahead of the joining: the documents read ahead wait in the
// engine's small cache of documents read lately, which must not drop them before use.
constexpr size_t kChaptersAhead = 4;

} // namespace

CChapterUnpacker::CChapterUnpacker(std::string bookFolder, std::vector<std::string> chapters)
    : m_bookFolder(std::move(bookFolder)), m_chapters(std::move(chapters)), m_documents(m_chapters.size()),
      m_reading(m_chapters.size(), Reading::Open)
{
    m_thread = std::thread([this] { UnpackAll(); });
}

CChapterUnpacker::~CChapterUnpacker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    // Documents unpacked for chapters that were never taken are not left in the book folder.
    for (size_t chapter = m_taking; chapter < m_documents.size(); ++chapter) {
        if (m_documents[chapter] && !m_documents[chapter]->empty())
            std::remove(m_documents[chapter]->c_str());
    }
}

void CChapterUnpacker::UnpackAll()
{
    for (size_t chapter = 0; chapter < m_chapters.size(); ++chapter) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || chapter < m_taking + kChaptersAhead; });
            if (m_stop)
                return;
        }
        std::string document = UnpackChapter(m_bookFolder, m_chapters[chapter]);
        bool readAhead = false;
        {
            std::lock_guard lock(m_mutex);
            m_documents[chapter] = document;
            // A joining that waits for this chapter reads it itself.
            readAhead = !document.empty() && m_waitingFor != chapter && m_reading[chapter] == Reading::Open;
            if (readAhead)
                m_reading[chapter] = Reading::Ahead;
        }
        m_changed.notify_all();
        if (!readAhead)
            continue;
        ReadDocumentAhead(document);
        {
            std::lock_guard lock(m_mutex);
            m_reading[chapter] = Reading::Done;
        }
        m_changed.notify_all();
    }
}

std::string CChapterUnpacker::TakeNext()
{
    std::unique_lock lock(m_mutex);
    const size_t chapter = m_taking;
    if (chapter >= m_chapters.size())
        return {};
    m_waitingFor = chapter;
    m_changed.wait(lock, [&] { return m_documents[chapter].has_value(); });
    if (m_reading[chapter] == Reading::Open)
        m_reading[chapter] = Reading::ByTaker;
    m_changed.wait(lock, [&] { return m_reading[chapter] != Reading::Ahead; });
    m_waitingFor.reset();
    m_taking = chapter + 1;
    m_changed.notify_all();
    return *m_documents[chapter];
}
