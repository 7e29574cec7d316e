#pragma once

// The record layer of DocInfo and section streams: each record is a 32-bit header (tag in
// bits 0-9, level in bits 10-19, size in bits 20-31; a size of 0xFFF means a DWORD with the
// real size follows) and its data. Levels make a tree: a record's children are the records
// after it with a deeper level, up to the next record at its own level or above.

#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How deep records may nest; real documents stay far below it (a table in a table in a
// text box is a handful of levels), and tree walks recurse by level.
inline constexpr uint16_t kMaxHwp5RecordLevel = 96;

struct CHwp5Record {
    uint16_t tag = 0;
    uint16_t level = 0;
    size_t offset = 0; // of the header in the stream
    std::span<const uint8_t> data;
};

class CHwp5Records {
public:
    // Splits a stream into records. Fails, naming the stream and the offset, on a header or
    // data that runs past the end, on a first record that is not at level 0, on a record more
    // than one level deeper than the one before it, and on nesting past the cap.
    static Result<CHwp5Records> Read(std::span<const uint8_t> stream, std::string_view streamName);

    size_t Count() const { return m_records.size(); }
    const CHwp5Record& operator[](size_t index) const { return m_records[index]; }
    // The indices of the records at level 0, or of the children of record `index`.
    std::vector<size_t> TopLevel() const;
    std::vector<size_t> Children(size_t index) const;
    // "<stream> record <tag> at offset <n>", for messages.
    std::string Describe(size_t index) const;

private:
    std::vector<size_t> ChildrenIn(size_t first, size_t end) const;

    std::string m_streamName;
    std::vector<CHwp5Record> m_records;
    std::vector<size_t> m_subtreeEnd; // one past the last descendant of each record
};
