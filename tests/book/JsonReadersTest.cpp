// The typed readers: a text, a number or a list out of an object by key, with every kind of
// value under the key.

#include "book/Json.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// One object whose members cover every kind and the number edges.
const char16_t* const kSample = u"{"
                                u"\"text\":\"plain\","
                                u"\"korean\":\"\uD55C\uAE00 \uC774\uB984\","
                                u"\"emoji\":\"a\U0001F600b\","
                                u"\"lone\":\"x\\ud800y\","
                                u"\"empty\":\"\","
                                u"\"null\":null,"
                                u"\"true\":true,"
                                u"\"false\":false,"
                                u"\"three\":3.9,"
                                u"\"minus_three\":-3.9,"
                                u"\"minus_half\":-0.5,"
                                u"\"int_max\":2147483647,"
                                u"\"int_max_plus_one\":2147483648,"
                                u"\"int_min\":-2147483648,"
                                u"\"int_min_minus_one\":-2147483649,"
                                u"\"huge\":1e300,"
                                u"\"infinite\":1e400,"
                                u"\"minus_infinite\":-1e400,"
                                u"\"digits\":\"42\","
                                u"\"list\":[1,\"two\",{\"three\":3}],"
                                u"\"empty_list\":[],"
                                u"\"object\":{\"a\":1}"
                                u"}";

// Each test parses kSample afresh and reads members of its top-level object by key.
class JsonReadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Because ASSERT fails inside SetUp, the test body is skipped when the sample does not
        // parse or is not an object, so Object() never dereferences null.
        m_root = ParseJson(kSample);
        ASSERT_NE(m_root, nullptr);
        ASSERT_EQ(m_root->kind, JsonKind::Object);
    }

    const JsonObject& Object() const { return m_root->object; }

    // Pins the code page the text readers convert to as UTF-8, so the expected bytes below are
    // UTF-8. A test declares its own scoped variable to change it.
    CScopedEnvironment m_codepage{"KESTRIN_ANSI_CODEPAGE", std::string("UTF-8")};
    std::unique_ptr<JsonValue> m_root;
};

TEST_F(JsonReadersTest, TextValueIsTheTextOfATextValueOnly)
{
    struct Case {
        const char* key;
        std::string expected;
    };
    // Only a Text value gives text; any other kind, a missing key or a key differing only in case
    // gives "". The escaped lone surrogate comes out as '?', and the emoji's surrogate pair
    // becomes one four-byte UTF-8 sequence.
    const Case cases[] = {
        {"text", "plain"},
        {"korean", "\xED\x95\x9C\xEA\xB8\x80 \xEC\x9D\xB4\xEB\xA6\x84"},
        {"emoji", "a\xF0\x9F\x98\x80" "b"},
        {"lone", "x?y"},
        {"empty", ""},
        {"missing", ""},
        {"null", ""},
        {"true", ""},
        {"three", ""},
        {"list", ""},
        {"object", ""},
        {"Text", ""}, // keys are compared exactly
    };
    // Streaming the key names which case failed, since every case shares one assertion.
    for (const Case& c : cases)
        EXPECT_EQ(GetTextValue(Object(), c.key), c.expected) << c.key;
}

TEST_F(JsonReadersTest, TextValueIsConvertedToTheAnsiCodePage)
{
    // Declared after the fixture's variable, this value is the one in force during the test body,
    // so the readers convert to CP949 here.
    CScopedEnvironment codepage("KESTRIN_ANSI_CODEPAGE", std::string("CP949"));
    // "한글 이름" in CP949.
    EXPECT_EQ(GetTextValue(Object(), "korean"), "\xC7\xD1\xB1\xDB \xC0\xCC\xB8\xA7");
    // A character CP949 lacks becomes the code page's default character.
    EXPECT_EQ(GetTextValue(Object(), "emoji"), "a?b");
    // ASCII comes through unchanged under CP949.
    EXPECT_EQ(GetTextValue(Object(), "text"), "plain");
}

TEST_F(JsonReadersTest, IntValueTruncatesTowardZeroAndSaturates)
{
    constexpr int32_t max = std::numeric_limits<int32_t>::max();
    constexpr int32_t min = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* key;
        int32_t expected;
    };
    // 3.9 gives 3, -3.9 gives -3 and -0.5 gives 0, so the value is truncated toward zero. Anything
    // past the int32 range, infinities included, clamps to max or min. Text such as "42" is not
    // converted and gives 0.
    const Case cases[] = {
        {"three", 3},
        {"minus_three", -3},
        {"minus_half", 0},
        {"int_max", max},
        {"int_max_plus_one", max},
        {"int_min", min},
        {"int_min_minus_one", min},
        {"huge", max},
        {"infinite", max},
        {"minus_infinite", min},
        // Values of any other kind read like a missing key.
        {"missing", 0},
        {"null", 0},
        {"digits", 0},
        {"true", 0},
        {"false", 0},
        {"list", 0},
        {"object", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetIntValue(Object(), c.key), c.expected) << c.key;
}

TEST_F(JsonReadersTest, ListValueRefersToTheArrayElements)
{
    // The list holds raw pointers into the array the tree owns, as the get() comparison shows, so
    // it is valid only while m_root lives.
    const JsonList list = GetListValue(Object(), "list");
    const JsonArray& owned = Object().at(u"list")->array;
    ASSERT_EQ(list.size(), owned.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i], owned[i].get());
    EXPECT_EQ(list[1]->text, u"two");
    // An element's object member is a JsonObject like any other, so the same readers work on it.
    EXPECT_EQ(GetIntValue(list[2]->object, "three"), 3);

    // An empty array and every non-array kind both give an empty list, so a caller cannot tell an
    // empty list from a missing or mistyped key.
    for (const char* key : {"empty_list", "missing", "null", "text", "three", "true", "object"})
        EXPECT_TRUE(GetListValue(Object(), key).empty()) << key;
}

TEST_F(JsonReadersTest, ReadersLeaveTheObjectAsItWas)
{
    // A lookup that inserted a default member for an absent key would raise the size and make
    // count(u"missing") return 1.
    const size_t members = Object().size();
    for (const char* key : {"missing", "null", "text", "list", "object"}) {
        (void)GetTextValue(Object(), key);
        (void)GetIntValue(Object(), key);
        (void)GetListValue(Object(), key);
    }
    EXPECT_EQ(Object().size(), members);
    EXPECT_EQ(Object().count(u"missing"), 0u);
    EXPECT_EQ(Object().at(u"list")->array.size(), 3u);
}

TEST(JsonReadersOnEmptyObjectTest, EveryReaderGivesItsEmptyResult)
{
    // A list element that is not an object reads like an object without keys.
    const auto root = ParseJson(u"[5]");
    ASSERT_NE(root, nullptr);
    // The element is a Number, so its object member is empty, and each reader gives its empty
    // result for it.
    const JsonObject& notAnObject = root->array[0]->object;
    EXPECT_EQ(GetTextValue(notAnObject, "a"), "");
    EXPECT_EQ(GetIntValue(notAnObject, "a"), 0);
    EXPECT_TRUE(GetListValue(notAnObject, "a").empty());
}

} // namespace
