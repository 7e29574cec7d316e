#include "docengine/ReadDocumentCache.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <vector>

namespace {

// Frames and items are a few kilobytes to some hundred; a whole book is not kept.
constexpr size_t kCachedDocuments = 16;
constexpr size_t kLargestCachedFile = 1 << 20;

// A document read ahead is handed over to the next read, whatever its size.
constexpr size_t kLargestHandedOverFile = 64 << 20;

struct CEntry {
    std::string path;
    std::vector<uint8_t> bytes;
    CDocumentModel model;
    bool handedOver = false; // taken whole by the next read, not kept after it
};

struct CCache {
    std::mutex mutex;
    std::list<CEntry> entries; // the most recently used first
};

CCache& Cache()
{
    static CCache cache;
    return cache;
}

// Sections are shared by the paragraphs of one model only: a copy gets its own.
void GiveOwnSections(CDocumentModel& model)
{
    for (CParagraph& paragraph : model.paragraphs) {
        if (paragraph.sectionStart)
            paragraph.sectionStart = std::make_shared<CSection>(*paragraph.sectionStart);
    }
}

} // namespace

std::optional<CDocumentModel> FindReadDocument(const std::string& path, std::span<const uint8_t> bytes)
{
    if (bytes.size() > kLargestHandedOverFile)
        return std::nullopt;
    CCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    auto entry = std::find_if(cache.entries.begin(), cache.entries.end(), [&](const CEntry& candidate) {
        return candidate.path == path && std::equal(candidate.bytes.begin(), candidate.bytes.end(), bytes.begin(),
                                                    bytes.end());
    });
    if (entry == cache.entries.end())
        return std::nullopt;
    if (entry->handedOver) {
        CDocumentModel taken = std::move(entry->model);
        cache.entries.erase(entry);
        return taken;
    }
    cache.entries.splice(cache.entries.begin(), cache.entries, entry);
    CDocumentModel copy = entry->model;
    GiveOwnSections(copy);
    return copy;
}

namespace {

void AddEntry(CEntry entry)
{
    CCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    std::erase_if(cache.entries, [&](const CEntry& kept) { return kept.path == entry.path; });
    cache.entries.push_front(std::move(entry));
    if (cache.entries.size() > kCachedDocuments)
        cache.entries.pop_back();
}

} // namespace

void KeepReadDocument(const std::string& path, std::span<const uint8_t> bytes, const CDocumentModel& model)
{
    if (bytes.size() > kLargestCachedFile)
        return;
    CDocumentModel kept = model;
    GiveOwnSections(kept);
    AddEntry(CEntry{path, std::vector<uint8_t>(bytes.begin(), bytes.end()), std::move(kept)});
}

void HandOverReadDocument(const std::string& path, std::vector<uint8_t> bytes, CDocumentModel model)
{
    if (bytes.size() > kLargestHandedOverFile)
        return;
    AddEntry(CEntry{path, std::move(bytes), std::move(model), true});
}
