#pragma once

// Where the lines of one paragraph went on the pages. Most paragraphs stand whole in one
// column, their lines one under the other at the same pitch: those are kept as their first
// line's slot, the pitch and the count, and each line's slot is worked out when asked, so
// that placing such a paragraph again writes no list. The slots of a paragraph that crosses
// a column or a page, or whose lines differ in height, are kept as a list.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

struct CLineSlot {
    int page = 0;
    int column = 0;
    double top = 0;
    int lineInColumn = 1;
    // The left edge on the page and the width of the box the line stands in: the column,
    // or the inside of a table cell.
    double left = 0;
    double width = 0;

    bool operator==(const CLineSlot&) const = default;
};

class CLineSlots {
public:
    class CIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CLineSlot;
        using difference_type = std::ptrdiff_t;
        using pointer = const CLineSlot*;
        using reference = const CLineSlot&;

        CIterator(const CLineSlots& slots, size_t index) : m_slots(&slots), m_index(index)
        {
            if (m_index < slots.size())
                m_slot = slots[m_index];
        }
        const CLineSlot& operator*() const { return m_slot; }
        const CLineSlot* operator->() const { return &m_slot; }
        CIterator& operator++()
        {
            ++m_index;
            if (m_index >= m_slots->size())
                return *this;
            if (m_slots->m_listed.empty())
                m_slots->Step(m_slot);
            else
                m_slot = m_slots->m_listed[m_index];
            return *this;
        }
        bool operator==(const CIterator& other) const { return m_index == other.m_index; }

    private:
        const CLineSlots* m_slots;
        size_t m_index;
        CLineSlot m_slot;
    };

    size_t size() const { return m_listed.empty() ? m_count : m_listed.size(); }
    bool empty() const { return size() == 0; }
    // The slot of line `line` (< size()).
    CLineSlot operator[](size_t line) const
    {
        if (!m_listed.empty())
            return m_listed[line];
        CLineSlot slot = First();
        for (size_t k = 0; k < line; ++k)
            Step(slot);
        return slot;
    }
    CLineSlot at(size_t line) const
    {
        if (line >= size())
            return m_listed.at(line); // throws as a vector's at() does
        return (*this)[line];
    }
    CLineSlot front() const { return (*this)[0]; }
    CLineSlot back() const { return m_listed.empty() ? Last() : m_listed.back(); }
    CIterator begin() const { return {*this, 0}; }
    CIterator end() const { return {*this, size()}; }

    void clear()
    {
        m_listed.clear();
        m_count = 0;
    }
    // `count` lines from `first` on, one under the other `pitch` apart in one column, the
    // last at `lastTop`: first.top with the pitch added count - 1 times.
    void AssignColumn(const CLineSlot& first, size_t count, double pitch, double lastTop)
    {
        m_listed.clear();
        SetFirst(first);
        m_count = static_cast<uint32_t>(count);
        m_pitch = pitch;
        m_lastTop = lastTop;
        m_lastPitched = true;
    }
    // Adds the slot of the next line, which is `height` high: the next line of the same
    // column starts that much lower.
    void push_back(const CLineSlot& slot, double height)
    {
        // Field by field: the slot the caller makes is then never more than its values,
        // and its copy into the list is made of the values and not read from memory that
        // was just written in pieces.
        if (!m_listed.empty()) {
            m_listed.push_back(CLineSlot{slot.page, slot.column, slot.top, slot.lineInColumn, slot.left, slot.width});
            return;
        }
        if (m_count == 0) {
            SetFirst(slot);
            m_pitch = height;
            m_lastTop = slot.top;
            m_lastPitched = true;
            m_count = 1;
            return;
        }
        // The pitch must give back each top exactly, added up line after line as the
        // layout adds the line heights.
        if (slot.page == m_page && slot.column == m_column && slot.left == m_left && slot.width == m_width &&
            slot.lineInColumn == m_firstLine + static_cast<int>(m_count) && m_lastPitched &&
            m_lastTop + m_pitch == slot.top && m_count < kMaxCount) {
            m_lastTop = slot.top;
            m_lastPitched = height == m_pitch;
            ++m_count;
            return;
        }
        // Listed from here on, in the list's room from before.
        CLineSlot earlier = First();
        for (size_t k = 0; k < m_count; ++k, Step(earlier))
            m_listed.push_back(earlier);
        m_listed.push_back(CLineSlot{slot.page, slot.column, slot.top, slot.lineInColumn, slot.left, slot.width});
        m_count = 0;
    }

private:
    static constexpr uint32_t kMaxCount = 0x7fffffff;

    void Step(CLineSlot& slot) const
    {
        slot.top += m_pitch;
        ++slot.lineInColumn;
    }
    CLineSlot First() const { return {m_page, m_column, m_top, m_firstLine, m_left, m_width}; }
    void SetFirst(const CLineSlot& slot)
    {
        m_page = slot.page;
        m_column = slot.column;
        m_top = slot.top;
        m_firstLine = slot.lineInColumn;
        m_left = slot.left;
        m_width = slot.width;
    }
    CLineSlot Last() const
    {
        CLineSlot slot = First();
        slot.top = m_lastTop;
        slot.lineInColumn = m_firstLine + static_cast<int>(m_count) - 1;
        return slot;
    }

    // Listed slots; when there are none, m_count slots from the first on, m_pitch apart.
    // The first is kept field by field, packed with the count.
    std::vector<CLineSlot> m_listed;
    int m_page = 0;
    int m_column = 0;
    int m_firstLine = 1;
    uint32_t m_count : 31 = 0;
    uint32_t m_lastPitched : 1 = 0; // the last line is m_pitch high
    double m_top = 0;
    double m_left = 0;
    double m_width = 0;
    double m_pitch = 0;
    double m_lastTop = 0; // of the last of the m_count slots
};
