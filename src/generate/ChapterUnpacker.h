#pragma once

// The stored chapters of a book, unpacked one after the other on a second thread ahead of
// the joining that takes them in order. While the joining has not come to a chapter, that
// thread also reads its document ahead (ReadDocumentAhead), and the joining, which then finds
// it read, only puts it in; a chapter the joining comes to first it reads itself. So the two
// threads share the reading by how fast each one goes, and neither waits for the other
// longer than one chapter. Only this thread unpacks while the chapters are taken.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CChapterUnpacker {
public:
    CChapterUnpacker(std::string bookFolder, std::vector<std::string> chapters);
    // Waits for the thread, which stops after the chapter it is unpacking, and removes the
    // documents of chapters unpacked and not taken.
    ~CChapterUnpacker();
    CChapterUnpacker(const CChapterUnpacker&) = delete;
    CChapterUnpacker& operator=(const CChapterUnpacker&) = delete;

    // The unpacked document of the next chapter (empty when it did not unpack, or when every
    // chapter was taken), once it is unpacked and, when the thread read it, read.
    std::string TakeNext();

private:
    enum class Reading : uint8_t { Open, Ahead, Done, ByTaker };

    void UnpackAll();

    const std::string m_bookFolder;
    const std::vector<std::string> m_chapters;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<std::string>> m_documents;
    std::vector<Reading> m_reading;
    size_t m_taking = 0;                 // the chapter the joining takes next
    std::optional<size_t> m_waitingFor; // the chapter the joining waits for, if it does
    bool m_stop = false;
    std::thread m_thread;
};
