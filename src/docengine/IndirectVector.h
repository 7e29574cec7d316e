#pragma once

// A sequence of separately made elements, indexed like a vector. Putting elements in or
// taking them out in the middle moves only the pointers behind them, not the elements: a
// paragraph inserted near the start of a long document moves one pointer per later
// paragraph instead of each later paragraph's whole placement. Elements made together lie
// side by side in one block, as a vector's would, so that a walk over them in order reads
// memory in order; the room of elements taken out serves the next ones put in.

#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class CIndirectVector {
public:
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T& operator[](size_t index) { return *m_items[index]; }
    const T& operator[](size_t index) const { return *m_items[index]; }
    T& at(size_t index) { return *m_items.at(index); }
    const T& at(size_t index) const { return *m_items.at(index); }
    T& back() { return *m_items.back(); }
    const T& back() const { return *m_items.back(); }

    // Puts `count` new elements before element `index`.
    void Insert(size_t index, size_t count)
    {
        std::vector<T*> made;
        made.reserve(count);
        while (made.size() < count && !m_spare.empty()) {
            made.push_back(m_spare.back());
            m_spare.pop_back();
        }
        if (made.size() < count) {
            const size_t more = count - made.size();
            m_blocks.push_back(std::make_unique<T[]>(more));
            for (size_t k = 0; k < more; ++k)
                made.push_back(&m_blocks.back()[k]);
        }
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), made.begin(), made.end());
    }
    // Takes out the `count` elements from element `index` on.
    void Erase(size_t index, size_t count)
    {
        const auto first = m_items.begin() + static_cast<std::ptrdiff_t>(index);
        const auto last = first + static_cast<std::ptrdiff_t>(count);
        for (auto gone = first; gone != last; ++gone) {
            **gone = T{};
            m_spare.push_back(*gone);
        }
        m_items.erase(first, last);
    }

private:
    std::vector<T*> m_items;
    // Every element lives in one of the blocks, in use or spare, until the vector goes.
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::vector<T*> m_spare;
};
