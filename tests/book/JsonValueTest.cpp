// What the reader builds from accepted text: kinds, texts, numbers, the tree's order and
// ownership, and the nesting limit.

#include "book/Json.h"
#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

using namespace std::literals;

namespace {

// Converts to UTF-8 only so that failing input can be streamed into the gtest message.
std::string Show(std::u16string_view text)
{
    return Utf16ToUtf8(text);
}

// Every member that does not belong to the kind is empty, false or 0.
void ExpectOnlyKindMemberSet(const JsonValue& value)
{
    // Each check passes either because the member belongs to the value's kind or because it holds
    // its zero value, so no value carries leftovers from another kind.
    EXPECT_TRUE(value.kind == JsonKind::Text || value.text.empty());
    EXPECT_TRUE(value.kind == JsonKind::Flag || !value.flag);
    EXPECT_TRUE(value.kind == JsonKind::Number || value.number == 0.0);
    EXPECT_TRUE(value.kind == JsonKind::Array || value.array.empty());
    EXPECT_TRUE(value.kind == JsonKind::Object || value.object.empty());
}

TEST(JsonValueTest, LiteralNamesInAnyCaseGiveFlagsAndNull)
{
    struct Case {
        std::u16string_view text;
        JsonKind kind;
        bool flag;
    };
    // Literal names match in any letter case, and surrounding whitespace is accepted. Null leaves
    // flag false.
    const Case cases[] = {
        {u"true", JsonKind::Flag, true},   {u"TRUE", JsonKind::Flag, true},
        {u"tRuE", JsonKind::Flag, true},   {u"false", JsonKind::Flag, false},
        {u"False", JsonKind::Flag, false}, {u"FALSE", JsonKind::Flag, false},
        {u"null", JsonKind::Null, false},  {u"NULL", JsonKind::Null, false},
        {u" Null ", JsonKind::Null, false},
    };
    for (const Case& c : cases) {
        const auto value = ParseJson(c.text);
        ASSERT_NE(value, nullptr) << Show(c.text);
        EXPECT_EQ(value->kind, c.kind);
        EXPECT_EQ(value->flag, c.flag);
        ExpectOnlyKindMemberSet(*value);
    }
}

TEST(JsonValueTest, StringsKeepTheirCodeUnits)
{
    struct Case {
        std::u16string_view text;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"\"\""sv, u""sv},
        {u"\"plain\""sv, u"plain"sv},
        {u"\"\\u00e9\""sv, u"\u00e9"sv},
        {u"\"\\u00C9\\uac00\""sv, u"\u00C9\uAC00"sv},
        {u"\"\\\"\\\\\\/\""sv, u"\"\\/"sv},
        {u"\"\\b\\f\\n\\r\\t\""sv, u"\b\f\n\r\t"sv},
        {u"\"a\tb\""sv, u"a\tb"sv},
        {u"\"\uD55C\uAE00 \U0001F600\""sv, u"\uD55C\uAE00 \U0001F600"sv},
        {u"\"\\ud83d\\ude00\""sv, u"\U0001F600"sv},
        {u"\"\\ud800x\""sv, u"\xD800x"sv},
        {u"\"x\\u0000y\""sv, u"x\0y"sv},
        {u"\"end\\\\\""sv, u"end\\"sv},
    };
    for (const Case& c : cases) {
        const auto value = ParseJson(c.text);
        ASSERT_NE(value, nullptr) << Show(c.text);
        EXPECT_EQ(value->kind, JsonKind::Text);
        EXPECT_EQ(value->text, c.expected) << Show(c.text);
        ExpectOnlyKindMemberSet(*value);
    }
}

TEST(JsonValueTest, NumbersFollowTheStepwiseComputation)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::u16string_view text;
        double expected;
    };
    // Digits are combined step by step instead of being correctly rounded, so "0.3" yields 3 *
    // 0.1. Overflow gives infinity and underflow gives 0, even when the exponent is far beyond the
    // int range, as in 1e999999999999.
    const Case cases[] = {
        {u"0", 0.0},
        {u"7", 7.0},
        {u"-123", -123.0},
        {u"1.5", 1.5},
        {u"-0.5e1", -5.0},
        {u"1E+2", 100.0},
        {u"2e-1", 0.2},
        {u"1e05", 100000.0},
        {u"0e7", 0.0},
        {u"2147483648", 2147483648.0},
        // 3 * 0.1 is 0.30000000000000004; a correctly rounded conversion would give 0.3.
        {u"0.3", 0.30000000000000004},
        {u"1e400", infinity},
        {u"-1e400", -infinity},
        {u"1e999999999999", infinity},
        {u"1e-400", 0.0},
        {u"123456789012345678901234567890e-999999999999", 0.0},
    };
    for (const Case& c : cases) {
        const auto value = ParseJson(c.text);
        ASSERT_NE(value, nullptr) << Show(c.text);
        EXPECT_EQ(value->kind, JsonKind::Number);
        EXPECT_EQ(value->number, c.expected) << Show(c.text);
        ExpectOnlyKindMemberSet(*value);
    }
}

TEST(JsonValueTest, NegativeZeroKeepsItsSign)
{
    const auto value = ParseJson(u"-0");
    ASSERT_NE(value, nullptr);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so only signbit shows that the sign survived
    // parsing.
    EXPECT_TRUE(std::signbit(value->number));
}

TEST(JsonValueTest, ArraysKeepDocumentOrderAndObjectsOrderByKey)
{
    // Array elements keep document order. Object keys sort by code unit: the empty key first, "B"
    // (0x42) before "a" (0x61), and U+AC00 last.
    const auto value = ParseJson(u"[3, \"b\", [true], {\"z\":1, \"B\":2, \"\uAC00\":3, \"a\":4, \"\":5}]");
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->kind, JsonKind::Array);
    ASSERT_EQ(value->array.size(), 4u);
    EXPECT_EQ(value->array[0]->number, 3.0);
    EXPECT_EQ(value->array[1]->text, u"b");
    ASSERT_EQ(value->array[2]->array.size(), 1u);
    EXPECT_TRUE(value->array[2]->array[0]->flag);
    ExpectOnlyKindMemberSet(*value);

    const JsonValue& object = *value->array[3];
    EXPECT_EQ(object.kind, JsonKind::Object);
    ExpectOnlyKindMemberSet(object);
    std::u16string keys;
    for (const auto& [key, member] : object.object)
        keys += u"<" + key + u">";
    EXPECT_EQ(keys, u"<><B><a><z><\uAC00>");
}

TEST(JsonValueTest, RepeatedKeyKeepsTheLastValue)
{
    // A later duplicate replaces the earlier one even when its kind differs, and the object still
    // has two members.
    const auto value = ParseJson(u"{\"a\":1,\"b\":[1,2],\"a\":{\"x\":null},\"b\":\"last\"}");
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->object.size(), 2u);
    EXPECT_EQ(value->object.at(u"a")->kind, JsonKind::Object);
    EXPECT_EQ(value->object.at(u"a")->object.count(u"x"), 1u);
    EXPECT_EQ(value->object.at(u"b")->kind, JsonKind::Text);
    EXPECT_EQ(value->object.at(u"b")->text, u"last");
}

TEST(JsonValueTest, KeysUseTheSameEscapesAsStrings)
{
    const auto value = ParseJson(u"{\"\\u0061\\tb\":1, \"c\td\":2}");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->object.count(u"a\tb"), 1u);
    EXPECT_EQ(value->object.count(u"c\td"), 1u);
}

std::u16string NestedArrays(size_t depth)
{
    // NestedArrays(3) gives "[[[]]]", which is three containers deep.
    return std::u16string(depth, u'[') + std::u16string(depth, u']');
}

std::u16string NestedObjects(size_t depth)
{
    std::u16string text;
    // NestedObjects(2) gives {"a":{"a":1}}, which is two objects deep around the number 1.
    for (size_t i = 0; i < depth; ++i)
        text += u"{\"a\":";
    text += u"1";
    text += std::u16string(depth, u'}');
    return text;
}

TEST(JsonValueTest, NestingUpToTheLimitIsAccepted)
{
    // The inputs below are built exactly kJsonDepthLimit containers deep.
    ASSERT_GE(kJsonDepthLimit, 512);
    EXPECT_NE(ParseJson(NestedArrays(kJsonDepthLimit)), nullptr);
    EXPECT_NE(ParseJson(NestedObjects(kJsonDepthLimit)), nullptr);

    // The shape of a book description: nine levels of objects and arrays.
    const auto book = ParseJson(
        u"{\"chapter_list\":[{\"sunit_list\":[{\"section_list\":[{\"exam_list\":[{\"exam_key\":1}]}]}]}]}");
    ASSERT_NE(book, nullptr);
    const JsonValue& exam = *book->object.at(u"chapter_list")
                                 ->array[0]->object.at(u"sunit_list")
                                 ->array[0]->object.at(u"section_list")
                                 ->array[0]->object.at(u"exam_list")
                                 ->array[0];
    EXPECT_EQ(exam.object.at(u"exam_key")->number, 1.0);
}

TEST(JsonValueTest, NestingBeyondTheLimitFailsCleanly)
{
    // One container past the limit has to give nullptr, not a partial tree.
    const size_t beyond = static_cast<size_t>(kJsonDepthLimit) + 1;
    EXPECT_EQ(ParseJson(NestedArrays(beyond)), nullptr);
    EXPECT_EQ(ParseJson(NestedObjects(beyond)), nullptr);
    // Far deeper than any stack would take if each level recursed unchecked.
    EXPECT_EQ(ParseJson(std::u16string(100000, u'[')), nullptr);
    EXPECT_EQ(ParseJson(std::u16string(1000000, u'[')), nullptr);
    EXPECT_EQ(ParseJson(NestedArrays(100000)), nullptr);
    std::u16string mixed;
    // 200000 repetitions make 400000 alternating arrays and objects, so the limit counts both
    // kinds alike.
    for (int i = 0; i < 200000; ++i)
        mixed += u"[{\"a\":";
    EXPECT_EQ(ParseJson(mixed), nullptr);
}

TEST(JsonValueTest, TheLimitCountsContainersNotValues)
{
    // A scalar inside the deepest container adds no level.
    std::u16string text = std::u16string(kJsonDepthLimit, u'[') + u"\"deep\"" +
                          std::u16string(kJsonDepthLimit, u']');
    // kJsonDepthLimit arrays around a string are accepted, so the innermost scalar adds no level.
    EXPECT_NE(ParseJson(text), nullptr);
    // Siblings do not add up: many containers side by side at a shallow depth are fine.
    std::u16string wide = u"[";
    // 2000 siblings, each two arrays deep, give 4001 containers in all but a greatest depth of
    // only three.
    for (int i = 0; i < 2000; ++i)
        wide += (i ? u",[[]]" : u"[[]]");
    wide += u"]";
    const auto value = ParseJson(wide);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->array.size(), 2000u);
}

} // namespace
