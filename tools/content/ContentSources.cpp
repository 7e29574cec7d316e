/*
 * Parses the text sources into CContentSources: every .txt file under items, then passages.txt and
 * concepts.txt, each a run of [key] blocks holding named fields. ReadBlocks turns one file into
 * raw blocks, One and Many read a field as joined text or as lines, and ReadItem and the passage
 * and concept loops check and convert each block. Messages name the file:line of the block header,
 * and the first error stops the load. A last pass checks that every passage an item names exists.
 */
#include "ContentSources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Source files are small; anything larger is not one of ours.
constexpr uintmax_t kMaxSourceFileBytes = 4u << 20;

// One [key] block: its key text, where its header was, and each field's lines in order.
struct CBlock {
    std::string key;
    std::string where; // "file:line" of the block header, for messages
    std::map<std::string, std::vector<std::string>> fields;
};

// Strips trailing space, tab and CR, so CRLF files read like LF ones; leading indentation is kept.
std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : TrimRight(text.substr(start));
}

// "name:" at the start of a line, the name in lower-case ASCII letters and "_".
bool SplitFieldLine(const std::string& line, std::string& name, std::string& value)
{
    // A line with no colon, or starting with one, is not a field. Any character before the colon
    // other than a-z or "_", a space or capital included, keeps it as text, so "Note: x" is text.
    size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = line[i];
        if (!((c >= 'a' && c <= 'z') || c == '_'))
            return false;
    }
    name = line.substr(0, colon);
    value = Trim(line.substr(colon + 1));
    return true;
}

// Drops blank lines at both ends and keeps blank lines inside.
void DropEmptyEnds(std::vector<std::string>& lines)
{
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
    lines.erase(lines.begin(), first);
}

Result<std::vector<CBlock>> ReadBlocks(const fs::path& path)
{
    std::error_code error;
    // The size is checked before the file is read.
    const uintmax_t size = fs::file_size(path, error);
    if (error)
        return MakeError(ErrorKind::NotFound, "cannot read " + path.string());
    if (size > kMaxSourceFileBytes)
        return MakeError(ErrorKind::TooLarge, path.string() + " is too large");
    std::ifstream in(path);
    std::vector<CBlock> blocks;
    std::string line;
    std::string field;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = TrimRight(line);
        const std::string where = path.filename().string() + ":" + std::to_string(number);
        // "#" starts a comment; "##" is text (a heading of a concept page).
        if (!line.empty() && line[0] == '#' && line.compare(0, 2, "##") != 0)
            continue;
        // A header needs at least one character between the brackets, so "[]" is not one; "[12]"
        // gives key "12".
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            blocks.push_back({line.substr(1, line.size() - 2), where, {}});
            field.clear();
            continue;
        }
        // Only blank lines may come before the first header.
        if (blocks.empty()) {
            if (line.empty())
                continue;
            return MakeError(ErrorKind::Invalid, where + ": text before the first [key]");
        }
        std::string name, value;
        // A field with a value holds that one line and closes; an empty value opens a multi-line
        // field that runs until the next field line or header. Since any field-shaped line ends
        // it, text inside cannot start with a lowercase name and colon.
        if (SplitFieldLine(line, name, value)) {
            // A repeated field name in one block is an error even when its first use was empty.
            if (blocks.back().fields.count(name))
                return MakeError(ErrorKind::Invalid, where + ": field " + name + " given twice");
            auto& lines = blocks.back().fields[name];
            if (!value.empty()) {
                lines.push_back(value);
                field.clear();
            } else {
                field = name;
            }
            continue;
        }
        // With no open field, blank lines are skipped and other text is an error; in an open field
        // blank lines are kept and trimmed at the ends later.
        if (field.empty()) {
            if (line.empty())
                continue;
            return MakeError(ErrorKind::Invalid, where + ": a line outside any field");
        }
        blocks.back().fields[field].push_back(line);
    }
    for (CBlock& block : blocks) {
        for (auto& [name, lines] : block.fields)
            DropEmptyEnds(lines);
    }
    return blocks;
}

// Joins the lines with "\n"; a missing or empty field gives "".
std::string One(const CBlock& block, const std::string& name)
{
    auto found = block.fields.find(name);
    if (found == block.fields.end() || found->second.empty())
        return {};
    std::string joined;
    for (const std::string& line : found->second)
        joined += (joined.empty() ? "" : "\n") + line;
    return joined;
}

std::vector<std::string> Many(const CBlock& block, const std::string& name)
{
    auto found = block.fields.find(name);
    return found == block.fields.end() ? std::vector<std::string>{} : found->second;
}

// Accepts 1 to 10 ASCII digits, so stoll cannot overflow, then checks the range: "0042" reads 42.
// Empty text fails, which makes difficulty a required field.
bool ReadNumber(const std::string& text, long long low, long long high, long long& out)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoll(text);
    return out >= low && out <= high;
}

Result<CItemSource> ReadItem(const CBlock& block, const std::string& file)
{
    CItemSource item;
    long long number = 0;
    // Item keys run from 1 to 4294967295, the full uint32_t range without 0.
    if (!ReadNumber(block.key, 1, 0xFFFFFFFFLL, number))
        return MakeError(ErrorKind::Invalid, block.where + ": an item key is a positive number");
    item.key = static_cast<uint32_t>(number);
    item.sourceFile = file;
    item.pattern = One(block, "pattern");
    item.type = One(block, "type");
    item.question = Many(block, "question");
    item.choices = Many(block, "choices");
    item.answer = One(block, "answer");
    item.explain = Many(block, "explain");
    const std::string passage = One(block, "passage");
    if (!passage.empty()) {
        if (!ReadNumber(passage, 1, 0x7FFFFFFF, number))
            return MakeError(ErrorKind::Invalid, block.where + ": passage is a positive number");
        item.passage = static_cast<int32_t>(number);
    }
    const std::string difficulty = One(block, "difficulty");
    if (!ReadNumber(difficulty, 1, 5, number))
        return MakeError(ErrorKind::Invalid, block.where + ": difficulty is 1 to 5");
    item.difficulty = static_cast<int>(number);
    // A missing qr counts as yes; only "no" turns the picture off.
    const std::string qr = One(block, "qr");
    if (!qr.empty() && qr != "yes" && qr != "no")
        return MakeError(ErrorKind::Invalid, block.where + ": qr is yes or no");
    item.hasQr = qr != "no";

    // Required fields are checked before the type, so a block missing them reports that first.
    if (item.pattern.empty() || item.question.empty() || item.answer.empty())
        return MakeError(ErrorKind::Invalid, block.where + ": pattern, question and answer are required");
    // obj needs five choices and an answer from 1 to 5, sub needs no choices, and any other type
    // is rejected.
    if (item.type == "obj") {
        if (item.choices.size() != 5)
            return MakeError(ErrorKind::Invalid, block.where + ": an obj item has five choices");
        if (!ReadNumber(item.answer, 1, 5, number))
            return MakeError(ErrorKind::Invalid, block.where + ": the answer of an obj item is 1 to 5");
    } else if (item.type == "sub") {
        if (!item.choices.empty())
            return MakeError(ErrorKind::Invalid, block.where + ": a sub item has no choices");
    } else {
        return MakeError(ErrorKind::Invalid, block.where + ": type is obj or sub");
    }
    return item;
}

} // namespace

// 1 to 9 give circled glyphs; any other number is plain decimal, 10 gives "10".
std::string CircledDigit(int number)
{
    static const char* const kDigits[] = {"①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨"};
    return number >= 1 && number <= 9 ? kDigits[number - 1] : std::to_string(number);
}

Result<CContentSources> LoadContentSources(const std::string& folder)
{
    CContentSources sources;

    std::vector<fs::path> itemFiles;
    std::error_code error;
    // Only .txt files directly in items are read; a missing folder sets the error and is reported
    // like an empty one.
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / "items", error)) {
        if (entry.path().extension() == ".txt")
            itemFiles.push_back(entry.path());
    }
    if (error || itemFiles.empty())
        return MakeError(ErrorKind::NotFound, "no item sources in " + folder + "/items");
    // Files are read in sorted path order, so the same sources always stop at the same first
    // error.
    std::sort(itemFiles.begin(), itemFiles.end());
    for (const fs::path& file : itemFiles) {
        auto blocks = ReadBlocks(file);
        if (!blocks)
            return blocks.GetError();
        for (const CBlock& block : *blocks) {
            auto item = ReadItem(block, file.filename().string());
            if (!item)
                return item.GetError();
            // A key seen before, in this file or an earlier one, stops the load at the later
            // block.
            if (!sources.items.emplace(item->key, *item).second)
                return MakeError(ErrorKind::Invalid, block.where + ": item key used twice");
        }
    }

    auto passages = ReadBlocks(fs::path(folder) / "passages.txt");
    if (!passages)
        return passages.GetError();
    for (const CBlock& block : *passages) {
        long long key = 0;
        if (!ReadNumber(block.key, 1, 0x7FFFFFFF, key))
            return MakeError(ErrorKind::Invalid, block.where + ": a passage key is a positive number");
        // form "verse" sets the last flag; any other value or none leaves it false.
        CPassageSource passage{static_cast<int32_t>(key), One(block, "intro"), Many(block, "text"),
                               One(block, "source"), One(block, "form") == "verse"};
        if (passage.lines.empty())
            return MakeError(ErrorKind::Invalid, block.where + ": a passage needs text");
        if (!sources.passages.emplace(passage.key, passage).second)
            return MakeError(ErrorKind::Invalid, block.where + ": passage key used twice");
    }

    auto concepts = ReadBlocks(fs::path(folder) / "concepts.txt");
    if (!concepts)
        return concepts.GetError();
    for (const CBlock& block : *concepts) {
        long long key = 0;
        if (!ReadNumber(block.key, 1, 0x7FFFFFFF, key))
            return MakeError(ErrorKind::Invalid, block.where + ": a concept page key is a positive number");
        CConceptSource page{static_cast<int32_t>(key), One(block, "title"), One(block, "subtitle"),
                               Many(block, "text")};
        if (page.title.empty() || page.lines.empty())
            return MakeError(ErrorKind::Invalid, block.where + ": a concept page needs title and text");
        sources.concepts.emplace(page.key, page);
    }

    // Runs after all passages are loaded, so an item may name a passage from anywhere in
    // passages.txt; 0 means no passage.
    for (const auto& [key, item] : sources.items) {
        if (item.passage != 0 && !sources.passages.count(item.passage))
            return MakeError(ErrorKind::Invalid, item.sourceFile + ": item " + std::to_string(key) +
                                                     " names passage " + std::to_string(item.passage) +
                                                     ", which does not exist");
    }
    return sources;
}
