#include "docengine/FontFaces.h"

#include <algorithm>

namespace {

using Names = std::vector<std::string_view>;

// The kinds' families, best first. Nanum (fonts-nanum) comes first: it is the engine's own
// Korean face and always installed; the rest are there for systems without it.
const Names kSerifFamilies = {"NanumMyeongjo", "UnBatang", "Baekmuk Batang", "Noto Serif CJK KR"};
// Sans-serif fallbacks, best first. GuessKind sends every unknown gothic-like name here.
const Names kSansFamilies = {"NanumGothic", "UnDotum", "Baekmuk Dotum", "Noto Sans CJK KR"};
// Fixed-pitch fallbacks, best first; the last one is also a sans-serif family, so it is installed
// wherever the sans list's first family is.
const Names kMonoFamilies = {"NanumGothicCoding", "D2Coding", "NanumGothic"};

const std::vector<CBuiltInFace> kBuiltInFaces = {
    // The word processor's own faces and their older spellings.
    {{"함초롬바탕", "HCR Batang"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"함초롬돋움", "HCR Dotum"}, FaceKind::Sans, FaceMatch::Look, {}},
    {{"한컴바탕"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"한컴돋움"}, FaceKind::Sans, FaceMatch::Look, {}},
    {{"신명조"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"명조"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"견명조"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"중고딕"}, FaceKind::Sans, FaceMatch::Look, {}},
    {{"고딕"}, FaceKind::Sans, FaceMatch::Look, {}},
    {{"견고딕"}, FaceKind::Sans, FaceMatch::Look, {"NanumSquare"}},
    {{"태고딕"}, FaceKind::Sans, FaceMatch::Look, {"NanumSquare"}},
    {{"그래픽"}, FaceKind::Sans, FaceMatch::Look, {"UnGraphic"}},
    {{"산세리프"}, FaceKind::Sans, FaceMatch::Look, {}},
    {{"한양신명조"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"한양견명조"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"한양중고딕"}, FaceKind::Sans, FaceMatch::Look, {}},
    {{"한양견고딕"}, FaceKind::Sans, FaceMatch::Look, {"NanumSquare"}},
    {{"한양그래픽"}, FaceKind::Sans, FaceMatch::Look, {"UnGraphic"}},
    {{"한양궁서"}, FaceKind::Serif, FaceMatch::Look, {"UnGungseo"}},
    {{"휴먼명조"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"휴먼고딕"}, FaceKind::Sans, FaceMatch::Look, {}},
    {{"휴먼옛체"}, FaceKind::Serif, FaceMatch::Look, {"UnGungseo"}},
    {{"휴먼둥근헤드라인"}, FaceKind::Sans, FaceMatch::Look, {"NanumSquareRound", "NanumSquare"}},
    {{"HY신명조", "HYSinMyeongJo-Medium"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"HY견명조", "HYMyeongJo-Extra"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"HY중고딕", "HYGothic-Medium"}, FaceKind::Sans, FaceMatch::Look, {}},
    {{"HY견고딕", "HYGothic-Extra"}, FaceKind::Sans, FaceMatch::Look, {"NanumSquare"}},
    {{"HY헤드라인M", "HYHeadLine-M"}, FaceKind::Sans, FaceMatch::Look, {"NanumSquare", "Baekmuk Headline"}},
    {{"HY각헤드라인M"}, FaceKind::Sans, FaceMatch::Look, {"NanumSquare", "Baekmuk Headline"}},
    {{"HY그래픽", "HY그래픽M", "HYGraphic-Medium"}, FaceKind::Sans, FaceMatch::Look, {"UnGraphic"}},
    {{"HY궁서", "HY궁서B", "HYGungSo-Bold"}, FaceKind::Serif, FaceMatch::Look, {"UnGungseo"}},
    // Windows' Korean faces.
    {{"바탕", "Batang"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"바탕체", "BatangChe"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"새바탕"}, FaceKind::Serif, FaceMatch::Look, {}},
    {{"돋움", "Dotum"}, FaceKind::Sans, FaceMatch::Look, {}},
    {{"돋움체", "DotumChe"}, FaceKind::Mono, FaceMatch::Look, {}},
    {{"새돋움"}, FaceKind::Sans, FaceMatch::Look, {}},
    {{"굴림", "Gulim"}, FaceKind::Sans, FaceMatch::Look, {"Baekmuk Gulim"}},
    {{"굴림체", "GulimChe"}, FaceKind::Mono, FaceMatch::Look, {}},
    {{"새굴림"}, FaceKind::Sans, FaceMatch::Look, {}},
    {{"궁서", "Gungsuh"}, FaceKind::Serif, FaceMatch::Look, {"UnGungseo"}},
    {{"궁서체", "GungsuhChe"}, FaceKind::Serif, FaceMatch::Look, {"UnGungseo"}},
    {{"새궁서"}, FaceKind::Serif, FaceMatch::Look, {"UnGungseo"}},
    {{"맑은 고딕", "Malgun Gothic"}, FaceKind::Sans, FaceMatch::Look, {"NanumBarunGothic"}},
    // Nanum under its Korean names (the Latin names are installed families).
    {{"나눔명조"}, FaceKind::Serif, FaceMatch::Look, {"NanumMyeongjo"}},
    {{"나눔고딕"}, FaceKind::Sans, FaceMatch::Look, {"NanumGothic"}},
    {{"나눔바른고딕"}, FaceKind::Sans, FaceMatch::Look, {"NanumBarunGothic"}},
    {{"나눔스퀘어"}, FaceKind::Sans, FaceMatch::Look, {"NanumSquare"}},
    {{"나눔스퀘어라운드"}, FaceKind::Sans, FaceMatch::Look, {"NanumSquareRound"}},
    {{"나눔고딕코딩"}, FaceKind::Mono, FaceMatch::Look, {"NanumGothicCoding"}},
    // Latin faces. Liberation, Tinos, Arimo and Cousine share the widths of Times New Roman,
    // Arial and Courier New; the URW faces share those of Times, Helvetica and Courier, which
    // the three were drawn to match.
    {{"Times New Roman", "Times"}, FaceKind::Serif, FaceMatch::Metric, {"Liberation Serif", "Tinos", "Nimbus Roman"}},
    {{"Arial", "Helvetica"}, FaceKind::Sans, FaceMatch::Metric, {"Liberation Sans", "Arimo", "Nimbus Sans"}},
    {{"Arial Narrow"}, FaceKind::Sans, FaceMatch::Metric, {"Liberation Sans Narrow", "Nimbus Sans Narrow"}},
    {{"Courier New", "Courier"}, FaceKind::Mono, FaceMatch::Metric, {"Liberation Mono", "Cousine", "Nimbus Mono PS"}},
    {{"Calibri"}, FaceKind::Sans, FaceMatch::Metric, {"Carlito"}},
    {{"Cambria"}, FaceKind::Serif, FaceMatch::Metric, {"Caladea"}},
    {{"Symbol"}, FaceKind::Serif, FaceMatch::Metric, {"Standard Symbols PS", "OpenSymbol", "DejaVu Sans"}},
    {{"Verdana"}, FaceKind::Sans, FaceMatch::Look, {"DejaVu Sans"}},
    {{"Tahoma"}, FaceKind::Sans, FaceMatch::Look, {"DejaVu Sans"}},
};

// Only ASCII white space counts, so a non-breaking or other Unicode space stays part of a name.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Returns a view into the same characters, so it must not outlive the text it was given; "  Arial
// \n" gives "Arial".
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only ASCII letters change: Korean names have no case, and UTF-8 bytes are left alone.
std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The key form that every comparison uses: " Times New Roman " becomes "times new roman".
std::string NormalisedFace(std::string_view face)
{
    return LowerAscii(Trim(face));
}

// Empty fields are kept, and the loop runs while start <= size, so the field after the last
// separator is included. "a;;b" gives "a", "" and "b", "a;" gives "a" and "", and "" gives one
// empty field.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The installed set holds lower-case names, so the family is lower-cased before the lookup:
// "NanumGothic" is looked up as "nanumgothic".
bool IsInstalled(std::string_view family, const std::set<std::string>& installed)
{
    return installed.count(LowerAscii(family)) != 0;
}

// The argument must already be trimmed and lower-cased. The first entry holding a matching
// spelling wins.
const CBuiltInFace* FindBuiltInName(std::string_view normalised)
{
    for (const CBuiltInFace& face : kBuiltInFaces) {
        for (std::string_view name : face.names) {
            if (LowerAscii(name) == normalised)
                return &face;
        }
    }
    return nullptr;
}

// Windows names a face's copy for another code page with a suffix ("Arial TUR", "Times New
// Roman CYR"); documents written there keep those names, and the letters are the face's own.
const CBuiltInFace* FindBuiltIn(std::string_view normalised)
{
    // The exact name is tried first, so a face whose real name happens to end in a suffix is not
    // cut short.
    if (const CBuiltInFace* face = FindBuiltInName(normalised))
        return face;
    static const std::string_view kCodePageSuffixes[] = {" ce", " cyr", " greek", " tur", " baltic"};
    for (std::string_view suffix : kCodePageSuffixes) {
        // The strict size check keeps a bare suffix from being cut down to an empty name. Only the
        // first matching suffix is stripped: "arial tur" becomes "arial", which finds the Arial
        // entry; if the stripped name is unknown, the result is null.
        if (normalised.size() > suffix.size() && normalised.substr(normalised.size() - suffix.size()) == suffix)
            return FindBuiltInName(Trim(normalised.substr(0, normalised.size() - suffix.size())));
    }
    return nullptr;
}

// A face the table does not know: gothic-like names are sans-serif, the rest serif.
FaceKind GuessKind(const std::string& normalised)
{
    // Matching is by substring on the lower-cased name, and the Korean words match as UTF-8 byte
    // sequences. "nanum gothic eco" contains "gothic" and is sans-serif. No name is ever guessed
    // as fixed-pitch.
    static const std::string_view kSansWords[] = {"gothic", "sans", "dotum", "gulim", "headline", "graphic", "고딕", "돋움", "굴림", "헤드라인", "그래픽", "산세리프"};
    for (std::string_view word : kSansWords) {
        if (normalised.find(word) != std::string::npos)
            return FaceKind::Sans;
    }
    return FaceKind::Serif;
}

} // namespace

const std::vector<CBuiltInFace>& BuiltInFaces()
{
    return kBuiltInFaces;
}

// Serif, and any value not listed, falls through to the serif families.
const std::vector<std::string_view>& KindFamilies(FaceKind kind)
{
    switch (kind) {
    case FaceKind::Sans: return kSansFamilies;
    case FaceKind::Mono: return kMonoFamilies;
    case FaceKind::Serif: break;
    }
    return kSerifFamilies;
}

// "Gulim=UnDotum, NanumGothic;;Batang=" keeps one pair, "gulim" with {"UnDotum", "NanumGothic"}.
// The empty field has no '=', and "Batang=" has no family.
CFaceTable::CFaceTable(std::string_view extension)
{
    for (std::string_view pair : Split(extension, ';')) {
        // The split is at the first '=', so a face name cannot contain one, while everything after
        // it belongs to the family list.
        size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        // Normalised like Resolve's key, so case and surrounding spaces in the setting do not
        // matter.
        std::string face = NormalisedFace(pair.substr(0, equals));
        std::vector<std::string> families;
        for (std::string_view family : Split(pair.substr(equals + 1), ',')) {
            family = Trim(family);
            if (!family.empty())
                families.emplace_back(family);
        }
        if (face.empty() || families.empty())
            continue;
        // A face named twice keeps both entries in order; Resolve tries the families of each in
        // turn.
        m_extension.emplace_back(std::move(face), std::move(families));
    }
}

std::string CFaceTable::Resolve(std::string_view face, const std::set<std::string>& installed) const
{
    const std::string_view trimmed = Trim(face);
    const std::string normalised = LowerAscii(trimmed);
    // The loop goes on past a matching entry whose families are all missing, to any later entry
    // for the same face.
    for (const auto& [extended, families] : m_extension) {
        if (extended != normalised)
            continue;
        for (const std::string& family : families) {
            if (IsInstalled(family, installed))
                return family;
        }
    }
    // Returns the document's own spelling, trimmed but not lower-cased. An empty name never counts
    // as installed.
    if (!normalised.empty() && installed.count(normalised))
        return std::string(trimmed);

    const CBuiltInFace* builtIn = FindBuiltIn(normalised);
    if (builtIn) {
        for (std::string_view family : builtIn->standIns) {
            if (IsInstalled(family, installed))
                return std::string(family);
        }
    }
    // The built-in entry's kind when the face is known, otherwise the kind guessed from the name.
    const std::vector<std::string_view>& kindFamilies = KindFamilies(builtIn ? builtIn->kind : GuessKind(normalised));
    for (std::string_view family : kindFamilies) {
        if (IsInstalled(family, installed))
            return std::string(family);
    }
    // Nothing of the kind is installed: the kind's first family is returned anyway, so the result
    // is never empty.
    return std::string(kindFamilies.front());
}
