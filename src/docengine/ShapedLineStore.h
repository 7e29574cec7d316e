#pragma once

// Lines of paragraphs shaped before, kept on disk from one run to the next by their shaping
// key (ShapingKey.h). A book made again, a chapter built again, a document opened again:
// most of their paragraphs were shaped in an earlier run, and their lines are read back
// instead of being shaped anew.
//
// The file holds the fingerprint of the programs and fonts that shaped its lines, then one
// record per paragraph, each with a checksum; records are only ever appended, under a lock
// on the file, so several programs may share it. A file of another fingerprint, or one
// grown past its cap, starts anew at the next save; a damaged record is passed over.
// Stored lines carry metrics only (LinesWithoutShapedText): a page drawn from them shapes
// its paragraphs again.

#include "docengine/ShapingKey.h"
#include "docengine/TextShaper.h"
#include "platform/Result.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class CShapedLineStore {
public:
    // The store of the file at `path` as it is now; a file that is missing, unreadable or
    // of another fingerprint gives an empty store, which the next save writes there.
    static std::shared_ptr<CShapedLineStore> Open(std::string path, const CShapingKey& fingerprint);

    // The lines stored under `key`, made for `paragraph` as it is now (its version) at
    // `width` with `number`; none when none are stored or they do not fit its cells.
    std::shared_ptr<const CParagraphLines> Find(const CShapingKey& key, const CParagraph& paragraph, double width,
                                                const std::u32string& number) const;
    // Keeps the metrics of `lines` under `key` (page-number lines are never stored).
    void Add(const CShapingKey& key, const CParagraphLines& lines);
    // Writes what was added since the last save to the file.
    Result<void> Save();

    size_t Count() const;

private:
    CShapedLineStore(std::string path, const CShapingKey& fingerprint);
    void Load();
    void IndexRecords(const std::string& bytes, size_t from);
    Result<void> WriteAll(int fd);

    const std::string m_path;
    const CShapingKey m_fingerprint;
    mutable std::mutex m_mutex;
    std::string m_records; // every record, the file's first and then the ones added
    size_t m_saved = 0;    // the records up to here are in the file
    bool m_startAnew = false; // the file grew past its cap: it is cut back at the next save
    std::unordered_map<CShapingKey, size_t, CShapingKeyHash> m_index; // record payload offsets
};

// The store the layouts of this process use, none until the program sets one.
void UseShapedLineStore(std::shared_ptr<CShapedLineStore> store);
std::shared_ptr<CShapedLineStore> CurrentShapedLineStore();
// Saves the current store, if there is one; a store that cannot be saved costs only time.
void SaveShapedLines();
