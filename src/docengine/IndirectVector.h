#pragma once

// A sequence of separately made elements, indexed like a vector. Putting elements in or
// taking them out in the middle moves only the pointers behind them, not the elements: a
// paragraph inserted near the start of a long document moves one pointer per later
// paragraph instead of each later paragraph's whole placement.

#include <cstddef>
#include <memory>
#include <stdexcept>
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
        std::vector<std::unique_ptr<T>> made;
        made.reserve(count);
        for (size_t k = 0; k < count; ++k)
            made.push_back(std::make_unique<T>());
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::make_move_iterator(made.begin()),
                       std::make_move_iterator(made.end()));
    }
    // Takes out the `count` elements from element `index` on.
    void Erase(size_t index, size_t count)
    {
        const auto first = m_items.begin() + static_cast<std::ptrdiff_t>(index);
        m_items.erase(first, first + static_cast<std::ptrdiff_t>(count));
    }

private:
    std::vector<std::unique_ptr<T>> m_items;
};
