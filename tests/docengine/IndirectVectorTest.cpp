/*
 * Runs one fixed series of edits on both CIndirectVector and std::vector, with an element that
 * counts how many of its kind are alive, and checks after each edit that texts, sizes, ends,
 * returned positions and the live count agree. Further tests check that a copy owns its own
 * elements side by side, that a move keeps element addresses, that inserts and erases leave kept
 * elements at the addresses they were made at, and that a copy throwing partway through a range
 * insert leaves the list as it was. The static asserts require random-access iterators that yield
 * CCounted&.
 */
#include "docengine/IndirectVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An element that counts how many of its kind are alive, so that an element destroyed twice
// or never shows; copies made after `failCopyAfter` more copies throw.
struct CCounted {
    // Shared by every test, so each test must end with every element it made destroyed; several
    // tests check it is back to zero.
    static inline int alive = 0;
    // -1 means copies never throw; with 2, two copies succeed and the third throws (2→1, 1→0, then
    // 0 throws).
    static inline int failCopyAfter = -1;

    std::string text;

    CCounted() { ++alive; }
    CCounted(std::string value) : text(std::move(value)) { ++alive; }
    // The check comes after text is copied but before ++alive, so a throwing copy leaves alive
    // unchanged while unwinding destroys its text.
    CCounted(const CCounted& other) : text(other.text)
    {
        if (failCopyAfter == 0)
            throw std::runtime_error("copy failed");
        if (failCopyAfter > 0)
            --failCopyAfter;
        ++alive;
    }
    // Moves never consult failCopyAfter, so only copies can fail.
    CCounted(CCounted&& other) noexcept : text(std::move(other.text)) { ++alive; }
    CCounted& operator=(const CCounted&) = default;
    CCounted& operator=(CCounted&&) noexcept = default;
    ~CCounted() { --alive; }
};

using CList = CIndirectVector<CCounted>;

static_assert(std::random_access_iterator<CList::iterator>);
static_assert(std::random_access_iterator<CList::const_iterator>);
static_assert(std::ranges::random_access_range<const CList>);
// Dereferencing must give a plain reference to the element, not a proxy or a pointer.
static_assert(std::is_same_v<decltype(*std::declval<CList::iterator>()), CCounted&>);

std::vector<std::string> Texts(const CList& list)
{
    std::vector<std::string> texts;
    for (const CCounted& element : list)
        texts.push_back(element.text);
    return texts;
}

std::vector<std::string> Texts(const std::vector<CCounted>& vector)
{
    std::vector<std::string> texts;
    for (const CCounted& element : vector)
        texts.push_back(element.text);
    return texts;
}

// Each const char* becomes a CCounted through the std::string constructor.
std::vector<CCounted> Made(std::initializer_list<const char*> texts)
{
    return std::vector<CCounted>(texts.begin(), texts.end());
}

// One edit, written once for both containers; it gives the index its returned iterator
// points at (0 where it returns none).
struct CStep {
    const char* name;
    // Both members hold the same generic lambda, instantiated once per container type by Step.
    std::function<size_t(CList&)> onList;
    std::function<size_t(std::vector<CCounted>&)> onVector;
};

// The index of an iterator that an edit returned, read after the edit.
template <class V, class It>
size_t IndexIn(V& v, It it)
{
    // Read right after the edit, while the returned iterator still belongs to the container as
    // that edit left it.
    return static_cast<size_t>(it - v.begin());
}

template <class Edit>
CStep Step(const char* name, Edit edit)
{
    return {name, edit, edit};
}

TEST(IndirectVectorTest, EditsMatchVector)
{
    // The steps run in order on one list and one vector, each starting from what the previous step
    // left; "erase middle" at index 5, for instance, relies on the inserts before it.
    const std::vector<CStep> steps = {
        Step("push_back", [](auto& v) { for (const char* t : {"a", "b", "c", "d", "e"}) v.push_back(CCounted(t)); return size_t{0}; }),
        Step("push_back copy of own element", [](auto& v) { v.push_back(v[1]); return size_t{0}; }),
        Step("emplace_back", [](auto& v) {
            CCounted& made = v.emplace_back("f");
            // Gives 0 when the reference emplace_back returned is the last element and 1
            // otherwise, so a container that returns something else shows as a mismatch.
            return size_t{&made == &v.back() ? 0u : 1u};
        }),
        Step("insert at front", [](auto& v) { return IndexIn(v, v.insert(v.begin(), CCounted("front"))); }),
        Step("insert in middle", [](auto& v) { return IndexIn(v, v.insert(v.begin() + 3, CCounted("mid"))); }),
        Step("insert at end", [](auto& v) { return IndexIn(v, v.insert(v.end(), CCounted("end"))); }),
        Step("insert copies", [](auto& v) { return IndexIn(v, v.insert(v.begin() + 2, 3, CCounted("x"))); }),
        Step("insert nothing", [](auto& v) { return IndexIn(v, v.insert(v.begin() + 1, 0, CCounted("none"))); }),
        Step("insert moved range", [](auto& v) {
            std::vector<CCounted> more = Made({"m1", "m2", "m3"});
            // Move iterators leave the strings in more empty; more is destroyed on return, so its
            // three elements are gone before alive is checked.
            return IndexIn(v, v.insert(v.begin() + 4, std::make_move_iterator(more.begin()),
                                   std::make_move_iterator(more.end())));
        }),
        Step("insert list", [](auto& v) { return IndexIn(v, v.insert(v.end() - 1, {CCounted("l1"), CCounted("l2")})); }),
        Step("erase front", [](auto& v) { return IndexIn(v, v.erase(v.begin())); }),
        Step("erase middle", [](auto& v) { return IndexIn(v, v.erase(v.begin() + 5)); }),
        Step("erase last", [](auto& v) { return IndexIn(v, v.erase(v.end() - 1)); }),
        Step("erase range", [](auto& v) { return IndexIn(v, v.erase(v.begin() + 2, v.begin() + 7)); }),
        Step("erase empty range", [](auto& v) { return IndexIn(v, v.erase(v.begin() + 1, v.begin() + 1)); }),
        Step("insert into erased room", [](auto& v) {
            // Seven elements go back in at the position where "erase range" took five out.
            std::vector<CCounted> more = Made({"r1", "r2", "r3", "r4", "r5", "r6", "r7"});
            return IndexIn(v, v.insert(v.begin() + 1, more.begin(), more.end()));
        }),
        Step("resize larger", [](auto& v) { v.resize(v.size() + 4); return size_t{0}; }),
        Step("resize smaller", [](auto& v) { v.resize(3); return size_t{0}; }),
        Step("reserve then push_back", [](auto& v) {
            v.reserve(40);
            for (int k = 0; k < 30; ++k)
                v.push_back(CCounted("p" + std::to_string(k)));
            return size_t{0};
        }),
        Step("write through iterators", [](auto& v) {
            // it[0] exercises subscripting on the iterator itself, and the comparison exercises
            // iterator ordering.
            for (auto it = v.begin(); it < v.end(); ++it)
                it->text += it[0].text.size() > 1 ? "!" : "?";
            // std::reverse swaps through the iterators' references, so element values must move,
            // not just the iterators.
            std::reverse(v.begin(), v.end());
            return size_t{0};
        }),
        Step("assign", [](auto& v) {
            const std::vector<CCounted> other = Made({"s1", "s2"});
            v.assign(other.begin(), other.end());
            return size_t{0};
        }),
        Step("clear and refill", [](auto& v) {
            v.clear();
            v.emplace_back("again");
            return size_t{0};
        }),
    };
    {
        CList list;
        std::vector<CCounted> vector;
        for (const CStep& step : steps) {
            EXPECT_EQ(step.onList(list), step.onVector(vector)) << step.name;
            ASSERT_EQ(Texts(list), Texts(vector)) << step.name;
            EXPECT_EQ(list.size(), vector.size()) << step.name;
            EXPECT_EQ(list.empty(), vector.empty()) << step.name;
            if (!vector.empty()) {
                EXPECT_EQ(list.front().text, vector.front().text) << step.name;
                EXPECT_EQ(list.back().text, vector.back().text) << step.name;
            }
            // Each element exists once in the list and once in the vector, so 7 elements mean 14
            // alive; any temporary a step made must already be destroyed.
            EXPECT_EQ(CCounted::alive, static_cast<int>(2 * vector.size())) << step.name;
        }
    }
    // Zero after both containers leave scope shows every element was destroyed exactly once.
    EXPECT_EQ(CCounted::alive, 0);
}

TEST(IndirectVectorTest, CopiesAndMovesOwnTheirElements)
{
    {
        CList original;
        for (int k = 0; k < 50; ++k)
            original.push_back(CCounted(std::to_string(k)));
        // 50 minus 10 erased, plus 1 inserted, gives the 41 checked below.
        original.erase(original.begin() + 10, original.begin() + 20);
        original.insert(original.begin() + 5, CCounted("in"));

        CList copy = original;
        EXPECT_EQ(Texts(copy), Texts(original));
        // A copy's elements are made together: they lie side by side, in order.
        for (size_t k = 0; k + 1 < copy.size(); ++k)
            EXPECT_EQ(&copy[k + 1], &copy[k] + 1) << k;
        copy[0].text = "changed";
        copy.erase(copy.begin() + 1);
        // Editing the copy changes neither the original's values nor its size.
        EXPECT_EQ(original[0].text, "0");
        EXPECT_EQ(original.size(), 41u);

        const CCounted* first = &original[0];
        CList moved = std::move(original);
        // A move hands over the elements without relocating them, so the first element keeps its
        // address.
        EXPECT_EQ(&moved[0], first);
        // The moved-from list is empty and can be filled again.
        EXPECT_TRUE(original.empty());
        original.push_back(CCounted("reused"));
        EXPECT_EQ(Texts(original), std::vector<std::string>{"reused"});

        copy = moved;
        EXPECT_EQ(Texts(copy), Texts(moved));
        copy = {CCounted("only")};
        EXPECT_EQ(Texts(copy), std::vector<std::string>{"only"});
        moved = std::move(copy);
        EXPECT_EQ(Texts(moved), std::vector<std::string>{"only"});
        // Only "reused" in original and "only" in moved remain; copy holds nothing after being
        // moved from.
        EXPECT_EQ(CCounted::alive, 2);
    }
    EXPECT_EQ(CCounted::alive, 0);
}

TEST(IndirectVectorTest, ElementsStayWhereTheyWereMade)
{
    CList list;
    for (int k = 0; k < 200; ++k)
        list.push_back(CCounted(std::to_string(k)));
    // The addresses the elements had when made, edited alongside (none for new elements).
    std::vector<const CCounted*> made;
    for (const CCounted& element : list)
        made.push_back(&element);
    // Elements put in and taken out before and among the others, as Enter and Backspace do
    // near the start of a document.
    for (size_t round = 0; round < 60; ++round) {
        // New elements go in at positions 0 to 6, before most of the original elements.
        const size_t near = round % 7;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(near), CCounted("new"));
        // made mirrors each edit, with nullptr for new elements, so index k in both refers to the
        // same element.
        made.insert(made.begin() + static_cast<std::ptrdiff_t>(near), nullptr);
        list.insert(list.begin() + 120, 3, CCounted("more"));
        made.insert(made.begin() + 120, 3, nullptr);
        // Spreads the removals over the list; they can take an original element or a new one.
        const size_t gone = (round * 5 + 3) % list.size();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(gone));
        made.erase(made.begin() + static_cast<std::ptrdiff_t>(gone));
    }
    // Each round adds four and removes one: 200 + 60 × 3 = 380.
    ASSERT_EQ(list.size(), made.size());
    size_t kept = 0;
    for (size_t k = 0; k < list.size(); ++k) {
        if (!made[k])
            continue;
        ++kept;
        EXPECT_EQ(&list[k], made[k]) << k;
    }
    // More than 100 original elements survive, so the address check covers many of them.
    EXPECT_GT(kept, 100u);
}

TEST(IndirectVectorTest, FailedCopyLeavesSequenceAsItWas)
{
    {
        CList list{CCounted("a"), CCounted("b")};
        const std::vector<CCounted> source = Made({"x", "y", "z", "w"});
        // x and y are copied, then copying z throws partway through the insert.
        CCounted::failCopyAfter = 2;
        EXPECT_THROW(list.insert(list.begin() + 1, source.begin(), source.end()), std::runtime_error);
        CCounted::failCopyAfter = -1;
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b"}));
        // a and b in the list plus the four in source; the copies of x and y were destroyed on the
        // throw.
        EXPECT_EQ(CCounted::alive, 2 + 4);
        // With copies allowed again, the same insert succeeds on the untouched list.
        list.insert(list.begin() + 1, source.begin(), source.end());
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "x", "y", "z", "w", "b"}));
    }
    EXPECT_EQ(CCounted::alive, 0);
}

} // namespace
