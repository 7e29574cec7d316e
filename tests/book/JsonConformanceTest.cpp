// Which texts the reader accepts, as a table in the naming of the public JSON test suites:
// y_ must be accepted, n_ must be rejected, i_ is where JSON leaves the choice to the reader
// (or where this reader is deliberately lenient) and the table records the choice made.

#include "book/Json.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace std::literals;

namespace {

// Only accept or reject is recorded; the tests check whether a value came out, not what it holds.
enum class Expect { Accept, Reject };

// name carries the suite prefix and is printed on failure. text is a view, so a row can hold
// UTF-16 text with embedded NUL characters.
struct ConformanceCase {
    const char* name;
    std::u16string_view text;
    Expect expect;
};

// One-letter aliases keep each table row on one line and mirror the y_ and n_ prefixes.
constexpr Expect Y = Expect::Accept;
constexpr Expect N = Expect::Reject;

// Every literal ends in sv, so each view covers the whole literal including any embedded NUL;
// without it the view would stop at the first NUL and the NUL rows would test something else. The
// i_ rows record that literal names match in any letter case, a raw tab is allowed in strings,
// lone surrogates pass, out-of-range numbers are accepted, and the first NUL ends the text. So [1]
// followed by NUL and garbage is accepted, while a NUL inside a string or an array leaves it
// unclosed.
const ConformanceCase kCases[] = {
    // Structure and whitespace.
    {"y_object_empty", u"{}"sv, Y},
    {"y_array_empty", u"[]"sv, Y},
    {"y_object_empty_surrounded_by_spaces", u"  {}  "sv, Y},
    {"y_array_empty_with_inner_whitespace", u"[ \t\r\n]"sv, Y},
    {"y_whitespace_of_every_kind_everywhere", u" \t\r\n[ \t\r\n1 \t\r\n, \t\r\n{ \"a\" \r\n: \t2 } ] \n"sv, Y},
    {"y_array_nested", u"[[],[[]],{},[{}]]"sv, Y},
    {"y_array_null_then_space", u"[null ]"sv, Y},
    {"y_array_of_every_kind", u"[\"s\",1,-2.5,true,false,null,[],{}]"sv, Y},
    {"y_object_members", u"{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"e\"}}"sv, Y},
    {"y_object_duplicate_key", u"{\"a\":1,\"a\":2}"sv, Y},
    {"y_object_empty_key", u"{\"\":0}"sv, Y},
    {"y_top_level_string", u"\"s\""sv, Y},
    {"y_top_level_number", u"7"sv, Y},
    {"y_top_level_true", u"true"sv, Y},
    {"y_top_level_false", u"false"sv, Y},
    {"y_top_level_null", u"null"sv, Y},
    {"n_empty_text", u""sv, N},
    {"n_only_whitespace", u" \t\r\n"sv, N},
    {"n_bare_word", u"abc"sv, N},
    {"n_two_values", u"[] []"sv, N},
    {"n_number_after_object", u"{}1"sv, N},
    {"n_comment_after_value", u"[1]//"sv, N},
    {"n_comma_after_value", u"1,"sv, N},
    {"n_single_closing_bracket", u"]"sv, N},

    // Arrays.
    {"n_array_unclosed", u"["sv, N},
    {"n_array_unclosed_after_value", u"[1"sv, N},
    {"n_array_unclosed_after_comma", u"[1,"sv, N},
    {"n_array_unclosed_after_comma_and_space", u"[1, "sv, N},
    {"n_array_trailing_comma", u"[1,]"sv, N},
    {"n_array_only_comma", u"[,]"sv, N},
    {"n_array_leading_comma", u"[,1]"sv, N},
    {"n_array_double_comma", u"[1,,2]"sv, N},
    {"n_array_missing_comma", u"[1 2]"sv, N},
    {"n_array_colon_separator", u"[1:2]"sv, N},
    {"n_array_closed_by_brace", u"[1}"sv, N},
    {"n_array_empty_closed_by_brace", u"[}"sv, N},
    {"n_array_inner_unclosed", u"[[[]]"sv, N},

    // Objects.
    {"n_object_unclosed", u"{"sv, N},
    {"n_object_unclosed_after_key", u"{\"a\""sv, N},
    {"n_object_unclosed_after_colon", u"{\"a\":"sv, N},
    {"n_object_unclosed_after_value", u"{\"a\":1"sv, N},
    {"n_object_unclosed_after_comma", u"{\"a\":1,"sv, N},
    {"n_object_trailing_comma", u"{\"a\":1,}"sv, N},
    {"n_object_only_comma", u"{,}"sv, N},
    {"n_object_key_unquoted", u"{a:1}"sv, N},
    {"n_object_key_single_quoted", u"{'a':1}"sv, N},
    {"n_object_key_number", u"{1:1}"sv, N},
    {"n_object_key_literal", u"{null:1}"sv, N},
    {"n_object_missing_colon", u"{\"a\" 1}"sv, N},
    {"n_object_comma_for_colon", u"{\"a\",1}"sv, N},
    {"n_object_missing_value", u"{\"a\":}"sv, N},
    {"n_object_missing_comma", u"{\"a\":1 \"b\":2}"sv, N},
    {"n_object_semicolon_separator", u"{\"a\":1;\"b\":2}"sv, N},
    {"n_object_closed_by_bracket", u"{\"a\":1]"sv, N},
    {"n_object_key_unclosed", u"{\"a:1}"sv, N},

    // Strings.
    {"y_string_empty", u"\"\""sv, Y},
    {"y_string_every_short_escape", u"\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\""sv, Y},
    {"y_string_unicode_escape_lower_hex", u"\"\\u00e9\""sv, Y},
    {"y_string_unicode_escape_upper_hex", u"\"\\u00E9\\uABCD\""sv, Y},
    {"y_string_surrogate_pair_as_two_escapes", u"\"\\ud83d\\ude00\""sv, Y},
    {"y_string_raw_korean", u"\"\uD55C\uAE00\""sv, Y},
    {"y_string_raw_surrogate_pair", u"\"\U0001F600\""sv, Y},
    {"y_string_raw_delete_character", u"\"\x7f\""sv, Y},
    {"y_string_escaped_nul", u"\"a\\u0000b\""sv, Y},
    {"n_string_unclosed", u"\"abc"sv, N},
    {"n_string_single_quoted", u"'abc'"sv, N},
    {"n_string_raw_line_feed", u"\"a\nb\""sv, N},
    {"n_string_raw_carriage_return", u"\"a\rb\""sv, N},
    {"n_string_raw_control_0x01", u"\"a\x01z\""sv, N},
    {"n_string_raw_control_0x1f", u"\"a\x1fz\""sv, N},
    {"n_string_unicode_escape_two_digits_then_quote", u"\"\\u00\""sv, N},
    {"n_string_unicode_escape_three_digits_then_quote", u"\"\\u00e\""sv, N},
    {"n_string_unicode_escape_at_end", u"\"\\u00e9"sv, N},
    {"n_string_unicode_escape_too_short_at_end", u"\"\\u00"sv, N},
    {"n_string_unicode_escape_non_hex_digit", u"\"\\u00g9\""sv, N},
    {"n_string_unicode_escape_upper_u", u"\"\\U00e9\""sv, N},
    {"n_string_unknown_escape_x", u"\"\\x41\""sv, N},
    {"n_string_unknown_escape_a", u"\"\\a\""sv, N},
    {"n_string_escaped_apostrophe", u"\"\\'\""sv, N},
    {"n_string_escaped_raw_tab", u"\"\\\t\""sv, N},
    {"n_string_backslash_at_end", u"\"\\"sv, N},

    // Numbers.
    {"y_number_zero", u"0"sv, Y},
    {"y_number_negative_zero", u"-0"sv, Y},
    {"y_number_integer", u"[123]"sv, Y},
    {"y_number_negative_integer", u"[-123]"sv, Y},
    {"y_number_fraction", u"[1.5]"sv, Y},
    {"y_number_zero_fraction", u"[0.25]"sv, Y},
    {"y_number_exponent", u"[1e2]"sv, Y},
    {"y_number_capital_exponent_plus", u"[1E+2]"sv, Y},
    {"y_number_exponent_minus", u"[2e-1]"sv, Y},
    {"y_number_fraction_and_exponent", u"[-0.5e1]"sv, Y},
    {"y_number_zero_exponent", u"[0e0]"sv, Y},
    {"y_number_many_digits", u"[123456789012345678901234567890]"sv, Y},
    {"n_number_lone_minus", u"-"sv, N},
    {"n_number_lone_minus_in_array", u"[-]"sv, N},
    {"n_number_minus_space_digit", u"[- 1]"sv, N},
    {"n_number_leading_point", u".5"sv, N},
    {"n_number_minus_leading_point", u"-.5"sv, N},
    {"n_number_plus_sign", u"+1"sv, N},
    {"n_number_leading_zero", u"01"sv, N},
    {"n_number_leading_zero_in_array", u"[01]"sv, N},
    {"n_number_negative_leading_zero", u"[-01]"sv, N},
    {"n_number_point_without_digits", u"[1.]"sv, N},
    {"n_number_point_then_exponent", u"[1.e2]"sv, N},
    {"n_number_exponent_without_digits", u"[1e]"sv, N},
    {"n_number_exponent_sign_without_digits", u"[1e+]"sv, N},
    {"n_number_capital_exponent_minus_without_digits", u"[1E-]"sv, N},
    {"n_number_exponent_point", u"[1e2.5]"sv, N},
    {"n_number_two_points", u"[1.2.3]"sv, N},
    {"n_number_hex", u"[0x10]"sv, N},
    {"n_number_infinity", u"[Infinity]"sv, N},
    {"n_number_nan", u"[NaN]"sv, N},
    {"n_number_fullwidth_digit", u"[\uFF11]"sv, N},

    // Literal names.
    {"n_literal_truncated_true", u"tru"sv, N},
    {"n_literal_truncated_false", u"[fals]"sv, N},
    {"n_literal_truncated_null", u"nul"sv, N},
    {"n_literal_followed_by_letter", u"nullx"sv, N},
    {"n_literal_true_followed_by_digit", u"[true1]"sv, N},
    {"n_literals_glued", u"[truefalse]"sv, N},

    // Where this reader makes its own choice.
    {"i_literal_true_upper_case", u"TRUE"sv, Y},
    {"i_literal_false_mixed_case", u"[False]"sv, Y},
    {"i_literal_null_upper_case", u"{\"a\":NULL}"sv, Y},
    {"i_literal_null_odd_case", u"[nUlL]"sv, Y},
    {"i_string_raw_tab", u"\"a\tb\""sv, Y},
    {"i_string_lone_high_surrogate_escape", u"\"\\ud800\""sv, Y},
    {"i_string_lone_low_surrogate_escape", u"\"\\udc00x\""sv, Y},
    {"i_string_raw_lone_surrogate", u"\"\xD800\""sv, Y},
    {"i_number_exponent_leading_zeros", u"[1e05]"sv, Y},
    {"i_number_too_big_becomes_infinity", u"[1e400]"sv, Y},
    {"i_number_huge_exponent", u"[1e999999999999]"sv, Y},
    {"i_number_too_small_becomes_zero", u"[1e-400]"sv, Y},
    {"i_text_ends_at_first_nul", u"[1]\0garbage"sv, Y},
    {"i_nul_inside_string_ends_text", u"\"a\0b\""sv, N},
    {"i_nul_inside_array_ends_text", u"[1\0]"sv, N},
    {"i_byte_order_mark_is_not_whitespace", u"\uFEFF[]"sv, N},
    {"i_no_break_space_is_not_whitespace", u"[\u00A01]"sv, N},
    {"i_form_feed_is_not_whitespace", u"[1\f]"sv, N},
};

// Runs every row at the top level. A failure names the row, and the loop goes on so that every
// mismatch is reported.
TEST(JsonConformanceTest, AcceptsAndRejectsAsTheTableSays)
{
    for (const ConformanceCase& c : kCases) {
        // A null result means rejection; no error detail is checked.
        const bool accepted = ParseJson(c.text) != nullptr;
        EXPECT_EQ(accepted, c.expect == Expect::Accept) << c.name;
    }
}

// A text that is accepted stays accepted inside an array and as an object member, and one
// that is rejected stays rejected there: containers judge their elements the same way.
TEST(JsonConformanceTest, ContainersJudgeElementsLikeTheTopLevel)
{
    for (const ConformanceCase& c : kCases) {
        // Only single values without NUL or surrounding whitespace tricks take part.
        if (c.text.empty() || c.text.find(u'\0') != std::u16string_view::npos ||
            c.text.front() == u' ' || c.text.back() == u' ')
            continue;
        // Copied into a std::u16string so it can be joined with the brackets and the member
        // prefix.
        const std::u16string element(c.text);
        const bool accepted = c.expect == Expect::Accept;
        // Wrapping must not change the verdict. For n_comma_after_value, 1, becomes [1,] and
        // {"k":1,}, and both are still rejected. A top-level literal such as TRUE stays accepted
        // as an element.
        EXPECT_EQ(ParseJson(u"[" + element + u"]") != nullptr, accepted) << c.name << " in an array";
        EXPECT_EQ(ParseJson(u"{\"k\":" + element + u"}") != nullptr, accepted) << c.name << " as a member";
    }
}

} // namespace
