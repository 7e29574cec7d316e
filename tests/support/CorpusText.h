#pragma once

// Comparing a document's text with the word processor's own preview text (PrvText) of the
// real-document corpus: both without white space and the "<" ">" marks the preview puts
// around table cells, matched character by character in order.

#include "TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The corpus folder of one format ("hwp", "hwpx"): KESTRIN_CORPUS_DIR, or the shared folder
// beside the source tree.
inline std::string CorpusFolder(const std::string& format)
{
    const char* folder = std::getenv("KESTRIN_CORPUS_DIR");
    return std::string(folder ? folder : SourceFolder() + "/../shared/corpus") + "/" + format;
}

// The corpus documents of one format, by name in order: the files whose name ends in
// "." and the format.
inline std::vector<std::string> CorpusDocumentNames(const std::string& format)
{
    std::vector<std::string> names;
    const std::string ending = "." + format;
    for (const std::string& name : ListFolder(CorpusFolder(format))) {
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// UTF-8 text as code points, without white space, cell marks and object replacement marks.
inline std::u32string ComparableText(const std::string& text)
{
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        bool space = code == ' ' || code == '\t' || code == '\n' || code == '\r' || code == 0xA0 || code == 0x3000;
        if (!space && code != '<' && code != '>' && code != 0xFFFC)
            out += code;
    }
    return out;
}

// Characters of `reference` matched in order in `text` (longest common subsequence).
inline size_t MatchedCharacters(const std::u32string& reference, const std::u32string& text)
{
    std::vector<uint32_t> row(text.size() + 1, 0);
    for (char32_t code : reference) {
        uint32_t diagonal = 0;
        for (size_t j = 1; j <= text.size(); ++j) {
            uint32_t above = row[j];
            row[j] = code == text[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return row.back();
}

// The share of the reference's characters that `text` matches in order. The reference covers
// the first page or so; matching it in a text much longer than itself would find scattered
// characters anywhere, so only a window at the start of the text, half as long again as the
// reference, is compared.
inline double TextMatchRatio(const std::u32string& reference, std::u32string text)
{
    if (reference.empty())
        return 1.0;
    text.resize(std::min(text.size(), reference.size() * 3 / 2 + 20));
    return static_cast<double>(MatchedCharacters(reference, text)) / static_cast<double>(reference.size());
}
