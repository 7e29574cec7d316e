#pragma once

// A sequence of separately made elements, indexed like a vector. Putting elements in or
// taking them out in the middle moves only the pointers behind them, not the elements: a
// paragraph inserted near the start of a long document moves one pointer per later
// paragraph instead of each later paragraph. An element stays at its address for as long
// as it is in the sequence.
//
// Elements made together (a copy, an insert of many, push_backs one after another) lie side
// by side in one block, as a vector's would, so that a walk over them in order reads memory
// in order. The room of elements taken out serves the next ones put in; blocks go only with
// the whole sequence.
//
// The members are those of std::vector that the engine uses, with the same meaning: a copy
// copies the elements, iterators are random access and give T&. Inserting or erasing
// invalidates iterators (as a vector's) but not references to the elements that stay.

#include <algorithm>
#include <compare>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
class CIndirectVector {
    template <bool Const>
    class CIterator;

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = CIterator<false>;
    using const_iterator = CIterator<true>;

    CIndirectVector() = default;
    explicit CIndirectVector(size_t count) { resize(count); }
    template <class It>
        requires std::derived_from<typename std::iterator_traits<It>::iterator_category, std::forward_iterator_tag>
    CIndirectVector(It first, It last)
    {
        insert(end(), first, last);
    }
    CIndirectVector(std::initializer_list<T> values) : CIndirectVector(values.begin(), values.end()) {}
    CIndirectVector(const CIndirectVector& other) : CIndirectVector(other.begin(), other.end()) {}
    CIndirectVector(CIndirectVector&& other) noexcept = default;
    CIndirectVector& operator=(const CIndirectVector& other)
    {
        if (this != &other)
            *this = CIndirectVector(other);
        return *this;
    }
    // Takes over the other's elements where they are, leaving it empty.
    CIndirectVector& operator=(CIndirectVector&& other) noexcept
    {
        if (this != &other) {
            DestroyElements();
            m_items = std::move(other.m_items);
            other.m_items.clear();
            m_storage = std::move(other.m_storage);
        }
        return *this;
    }
    CIndirectVector& operator=(std::initializer_list<T> values) { return *this = CIndirectVector(values); }
    ~CIndirectVector() { DestroyElements(); }

    void swap(CIndirectVector& other) noexcept
    {
        m_items.swap(other.m_items);
        m_storage.swap(other.m_storage);
    }

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T& operator[](size_t index) { return *m_items[index]; }
    const T& operator[](size_t index) const { return *m_items[index]; }
    T& at(size_t index) { return *m_items.at(index); }
    const T& at(size_t index) const { return *m_items.at(index); }
    T& front() { return *m_items.front(); }
    const T& front() const { return *m_items.front(); }
    T& back() { return *m_items.back(); }
    const T& back() const { return *m_items.back(); }

    iterator begin() { return iterator(m_items.data()); }
    iterator end() { return iterator(m_items.data() + m_items.size()); }
    const_iterator begin() const { return const_iterator(m_items.data()); }
    const_iterator end() const { return const_iterator(m_items.data() + m_items.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    template <class... Args>
    iterator emplace(const_iterator position, Args&&... args)
    {
        return Make(position, 1, [&](T* slot) { std::construct_at(slot, std::forward<Args>(args)...); });
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        return *emplace(cend(), std::forward<Args>(args)...);
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    iterator insert(const_iterator position, const T& value) { return emplace(position, value); }
    iterator insert(const_iterator position, T&& value) { return emplace(position, std::move(value)); }
    iterator insert(const_iterator position, size_t count, const T& value)
    {
        return Make(position, count, [&](T* slot) { std::construct_at(slot, value); });
    }
    // As for a vector, the range must not come from this sequence.
    template <class It>
        requires std::derived_from<typename std::iterator_traits<It>::iterator_category, std::forward_iterator_tag>
    iterator insert(const_iterator position, It first, It last)
    {
        const auto count = static_cast<size_t>(std::distance(first, last));
        return Make(position, count, [&](T* slot) {
            std::construct_at(slot, *first);
            ++first;
        });
    }
    iterator insert(const_iterator position, std::initializer_list<T> values)
    {
        return insert(position, values.begin(), values.end());
    }
    template <class It>
        requires std::derived_from<typename std::iterator_traits<It>::iterator_category, std::forward_iterator_tag>
    void assign(It first, It last)
    {
        clear();
        insert(cend(), first, last);
    }

    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const auto from = m_items.begin() + (first - cbegin());
        const auto to = m_items.begin() + (last - cbegin());
        // Kept in reverse so that the next ones put in take them in the order they stood.
        if (from != to)
            m_storage->spare.insert(m_storage->spare.end(), std::make_reverse_iterator(to), std::make_reverse_iterator(from));
        for (auto gone = from; gone != to; ++gone)
            std::destroy_at(*gone);
        return iterator(m_items.data() + (m_items.erase(from, to) - m_items.begin()));
    }
    void clear() { erase(cbegin(), cend()); }
    void resize(size_t count)
    {
        if (count < size())
            erase(cbegin() + static_cast<difference_type>(count), cend());
        else
            Make(cend(), count - size(), [](T* slot) { std::construct_at(slot); });
    }
    // Makes room for `count` elements in all, the ones to come side by side in one block.
    void reserve(size_t count)
    {
        m_items.reserve(count);
        CStorage& storage = Storage();
        const size_t room = storage.spare.size() + static_cast<size_t>(storage.freshEnd - storage.fresh);
        if (count <= size() + room)
            return;
        while (storage.freshEnd != storage.fresh)
            storage.spare.push_back(--storage.freshEnd);
        AddBlock(count - size() - storage.spare.size());
    }

private:
    // The most a block grows to when elements come one by one: the room left unused at
    // the end of the newest block stays small.
    static constexpr size_t kGrowthBytes = 256 * 1024;

    struct CFreeBlock {
        size_t capacity = 0;
        void operator()(T* slots) const { std::allocator<T>().deallocate(slots, capacity); }
    };
    // Where the elements live. Every slot lies in one of the blocks: in use, spare (its
    // element was taken out), or not yet used at the end of the newest block.
    struct CStorage {
        std::vector<std::unique_ptr<T, CFreeBlock>> blocks;
        std::vector<T*> spare;
        T* fresh = nullptr;
        T* freshEnd = nullptr;
    };

    CStorage& Storage()
    {
        if (!m_storage)
            m_storage = std::make_unique<CStorage>();
        return *m_storage;
    }

    void DestroyElements()
    {
        for (T* item : m_items)
            std::destroy_at(item);
    }

    // Puts `count` elements before `position`, each made in its slot by `construct`.
    template <class Construct>
    iterator Make(const_iterator position, size_t count, Construct construct)
    {
        const auto first = m_items.insert(m_items.begin() + (position - cbegin()), count, nullptr);
        size_t made = 0;
        try {
            for (; made < count; ++made) {
                first[made] = TakeSlot(count - made);
                construct(first[made]);
            }
        } catch (...) {
            for (size_t k = 0; k < made; ++k)
                std::destroy_at(first[k]);
            for (size_t k = 0; k < count && first[k]; ++k)
                m_storage->spare.push_back(first[k]);
            m_items.erase(first, first + static_cast<difference_type>(count));
            throw;
        }
        return iterator(m_items.data() + (first - m_items.begin()));
    }

    // A slot for one of `wanted` elements still to be made.
    T* TakeSlot(size_t wanted)
    {
        CStorage& storage = Storage();
        if (!storage.spare.empty()) {
            T* slot = storage.spare.back();
            storage.spare.pop_back();
            return slot;
        }
        if (storage.fresh == storage.freshEnd) {
            const size_t growth = std::min(size(), std::max<size_t>(1, kGrowthBytes / sizeof(T)));
            AddBlock(std::max(wanted, growth));
        }
        return storage.fresh++;
    }

    void AddBlock(size_t capacity)
    {
        CStorage& storage = Storage();
        std::unique_ptr<T, CFreeBlock> block(std::allocator<T>().allocate(capacity), CFreeBlock{capacity});
        storage.blocks.push_back(std::move(block));
        storage.fresh = storage.blocks.back().get();
        storage.freshEnd = storage.fresh + capacity;
    }

    template <bool Const>
    class CIterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const T&, T&>;
        using pointer = std::conditional_t<Const, const T*, T*>;

        CIterator() = default;
        // A mutable iterator converts to a constant one.
        template <bool OtherConst>
            requires(Const && !OtherConst)
        CIterator(const CIterator<OtherConst>& other) : m_at(other.m_at)
        {
        }

        reference operator*() const { return **m_at; }
        pointer operator->() const { return *m_at; }
        reference operator[](difference_type n) const { return *m_at[n]; }
        CIterator& operator++()
        {
            ++m_at;
            return *this;
        }
        CIterator operator++(int)
        {
            CIterator was = *this;
            ++m_at;
            return was;
        }
        CIterator& operator--()
        {
            --m_at;
            return *this;
        }
        CIterator operator--(int)
        {
            CIterator was = *this;
            --m_at;
            return was;
        }
        CIterator& operator+=(difference_type n)
        {
            m_at += n;
            return *this;
        }
        CIterator& operator-=(difference_type n)
        {
            m_at -= n;
            return *this;
        }
        friend CIterator operator+(CIterator it, difference_type n) { return it += n; }
        friend CIterator operator+(difference_type n, CIterator it) { return it += n; }
        friend CIterator operator-(CIterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const CIterator& a, const CIterator& b) { return a.m_at - b.m_at; }
        friend bool operator==(const CIterator& a, const CIterator& b) = default;
        friend std::strong_ordering operator<=>(const CIterator& a, const CIterator& b) = default;

    private:
        friend class CIndirectVector;
        friend class CIterator<!Const>;
        explicit CIterator(T* const* at) : m_at(at) {}

        T* const* m_at = nullptr;
    };

    // The elements in order.
    std::vector<T*> m_items;
    // Made with the first element; held apart so that an empty sequence is small and moving
    // one (as a vector of things that hold one does when it erases one) is cheap.
    std::unique_ptr<CStorage> m_storage;
};
