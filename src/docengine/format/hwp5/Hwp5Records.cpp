/*
 * Splits a record stream into a flat list and turns the records' levels into a tree. Read checks
 * each header and level as it goes, then one stack pass stores, for every record, the index just
 * past its subtree. ChildrenIn uses those ends to hop from one sibling to the next. Records hold
 * spans into the given stream, so its bytes must outlive the CHwp5Records.
 */
#include "docengine/format/hwp5/Hwp5Records.h"

#include "docengine/format/hwp5/Hwp5Cursor.h"

Result<CHwp5Records> CHwp5Records::Read(std::span<const uint8_t> stream, std::string_view streamName)
{
    CHwp5Records out;
    out.m_streamName = streamName;
    size_t offset = 0;
    auto fail = [&](const std::string& why) {
        return MakeError(ErrorKind::Invalid, std::string(streamName) + ": " + why + " at offset " + std::to_string(offset));
    };
    while (offset < stream.size()) {
        CHwp5Cursor cursor(stream.subspan(offset), "");
        uint32_t header = cursor.U32();
        if (cursor.Failed())
            return fail("a record header is cut off");
        CHwp5Record record;
        // The header 0x01800410 gives tag 16, level 1 and a size of 24 bytes.
        record.tag = static_cast<uint16_t>(header & 0x3FF);
        record.level = static_cast<uint16_t>((header >> 10) & 0x3FF);
        size_t size = header >> 20;
        if (size == 0xFFF) {
            size = cursor.U32();
            if (cursor.Failed())
                return fail("an extended record size is cut off");
        }
        if (size > cursor.Remaining())
            return fail("a record of " + std::to_string(size) + " bytes runs past the end");
        size_t previousLevel = out.m_records.empty() ? 0 : out.m_records.back().level;
        // Levels 0, 1, 3 fail at the third record; going back up by any number of levels is
        // allowed.
        if (out.m_records.empty() ? record.level != 0 : record.level > previousLevel + 1)
            return fail("a record jumps from level " + std::to_string(previousLevel) + " to " + std::to_string(record.level));
        if (record.level > kMaxHwp5RecordLevel)
            return fail("records nest deeper than " + std::to_string(kMaxHwp5RecordLevel) + " levels");
        record.offset = offset;
        // Data starts after the 4-byte header, or after 8 bytes when the size was extended.
        record.data = stream.subspan(offset + cursor.Offset(), size);
        out.m_records.push_back(record);
        offset += cursor.Offset() + size;
    }
    // Each record's subtree ends where a record at its level or above begins.
    out.m_subtreeEnd.assign(out.m_records.size(), out.m_records.size());
    std::vector<size_t> open;
    for (size_t i = 0; i < out.m_records.size(); ++i) {
        // Records still on the stack at the end keep the record count as their end; for levels 0,
        // 1, 1, 0 the ends are 3, 2, 3 and 4.
        while (!open.empty() && out.m_records[open.back()].level >= out.m_records[i].level) {
            out.m_subtreeEnd[open.back()] = i;
            open.pop_back();
        }
        open.push_back(i);
    }
    return out;
}

std::vector<size_t> CHwp5Records::ChildrenIn(size_t first, size_t end) const
{
    std::vector<size_t> children;
    // For those levels, Children(0) is ChildrenIn(1, 3): record 1, then its end 2, then 3 stops
    // the walk.
    for (size_t i = first; i < end; i = m_subtreeEnd[i])
        children.push_back(i);
    return children;
}

std::vector<size_t> CHwp5Records::TopLevel() const
{
    return ChildrenIn(0, m_records.size());
}

std::vector<size_t> CHwp5Records::Children(size_t index) const
{
    return ChildrenIn(index + 1, m_subtreeEnd[index]);
}

std::string CHwp5Records::Describe(size_t index) const
{
    return m_streamName + " record " + std::to_string(m_records[index].tag) + " at offset " +
           std::to_string(m_records[index].offset);
}
