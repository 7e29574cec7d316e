#pragma once

// The book description: the JSON file "velmora.dat" that the host writes into the book
// folder before it starts the program, read once per generation run. Its root is an object
// in one of two shapes:
// - whole book: "chapter_list" is an array with at least one element; its elements, in
//   order, are the chapter records;
// - single chapter: "chapter_list" is missing, null, not an array or empty; the root itself
//   is the one chapter record.
// The program never writes the file.

#include "book/BookRecords.h"
#include "book/Json.h"
#include "platform/Result.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

inline constexpr const char* kBookDescriptionFileName = "velmora.dat";

// A real description is a few hundred kilobytes. Every byte of JSON can become a value of
// more than a hundred bytes in memory, so a larger file is refused rather than parsed.
inline constexpr size_t kMaxBookDescriptionSize = 16u * 1024 * 1024;

// What the author is told when the description is refused for its size (UTF-8 text; a
// missing description has a message of its own).
inline constexpr const char* kBookDescriptionTooLargeText =
    "스마트북 생성정보 파일이 너무 커서 읽을 수 없습니다.";

// Reads the description's text as the host wrote it (UTF-8). Errors: NotFound when nothing
// could be read (a missing, unreadable or empty file); TooLarge, logged, when the file is
// larger than kMaxBookDescriptionSize, which is refused before any of it is read.
Result<std::string> ReadBookDescriptionText(const std::string& path);

enum class BookShape { WholeBook, SingleChapter };

// A parsed description. It owns the root value, so every record taken from it stays valid
// for as long as the description lives; the generation driver keeps it until the last
// chapter is built.
class CBookDescription {
public:
    // Reads the file with ReadBookDescriptionText (whose errors it passes on), converts it to
    // the ANSI code page and from there to UTF-16, so characters the code page lacks are
    // replaced before parsing, and parses it.
    // Invalid when the text is not JSON or its root is not an object: the run ends quietly.
    static Result<CBookDescription> CreateFromFile(const std::string& path);
    // The same from text already in the ANSI code page.
    static Result<CBookDescription> CreateFromAnsiText(std::string_view ansiText);

    BookShape GetShape() const { return m_shape; }
    const JsonObject& GetRoot() const { return m_root->object; }
    // The chapter records in order: the elements of "chapter_list" (an element that is not
    // an object gives an empty record, which builds nothing), or the root alone.
    const JsonRecordList& GetChapterRecords() const { return m_chapterRecords; }
    // Moves chapter record `index` out of the description without copying it, for a caller
    // that hands each record on once; the description keeps an empty record in its place.
    std::unique_ptr<JsonObject> TakeChapterRecord(size_t index);

private:
    CBookDescription(std::unique_ptr<JsonValue> root, BookShape shape, JsonRecordList chapterRecords);

    std::unique_ptr<JsonValue> m_root;
    BookShape m_shape;
    JsonRecordList m_chapterRecords;
};

struct CRunValues;

// Asks the web service for the school of the run's college number and stores its name and
// logo in the run's values. The network layer provides it; the book description only knows
// when to ask.
using SchoolInfoRequester = std::function<void(CRunValues&)>;

// Prepares the book's folders and returns the path of its description,
// "{book folder}/velmora.dat":
// 1. remembers "{roaming}/smart_back/{book code}" as the run's backup folder and creates it;
// 2. asks for the school name and logo through the requester (when there is one);
// 3. raises an update version of 0 to 1;
// 4. remembers the book folder as the run's and creates it, and forms the path from it.
// A book code that is not one safe path component is refused before any folder is formed
// from it: steps 1 and 4 are skipped, the refusal is logged and the result is the empty
// text, which reads as a missing description.
std::string LocateBookDescription(CRunValues& run, const SchoolInfoRequester& requester);
