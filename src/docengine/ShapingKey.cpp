/*
 * Builds 128-bit digests by packing fixed-size values and length-prefixed text into a byte buffer
 * and hashing it with XXH3-128. ShapingKeyOf packs the width, the number's code points, the
 * paragraph shape's line-setting values, each char shape once (at first use), and every cell; it
 * gives none when any cell is a page number or an equation. ShapingFingerprint walks the loaded
 * objects for their GNU build ids: the program's first, then those of the text libraries. It adds
 * the sorted list of fontconfig's fonts and computes the result once per process.
 */
#include "docengine/ShapingKey.h"

#include "docengine/ShapeLayout.h"
#include "docengine/TextShaper.h"

#include <fontconfig/fontconfig.h>
#include <xxhash.h>

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A change to what shaping reads from these must change the key: these sizes are here to be
// noticed when a field is added.
static_assert(sizeof(CCharShape) == 96, "a new char shape field: add it to AppendCharShape");
static_assert(sizeof(CTabStop) == 16, "a new tab stop field: add it to AppendParaShape");

// The bytes a key is the digest of.
class CKeyMaterial {
public:
    CKeyMaterial() { m_bytes.reserve(1024); }

    template <typename T>
    void Add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        // The value's raw bytes go in, in this machine's size and byte order, so keys match only
        // between processes on the same platform.
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void AddText(std::string_view text)
    {
        // The length prefix keeps neighbouring texts apart: "ab" then "c" gives other bytes than
        // "a" then "bc".
        Add(static_cast<uint32_t>(text.size()));
        m_bytes.append(text);
    }
    CShapingKey Digest() const
    {
        const XXH128_hash_t hash = XXH3_128bits(m_bytes.data(), m_bytes.size());
        // CShapingKeyHash buckets keys by the low half alone.
        return {hash.low64, hash.high64};
    }

private:
    std::string m_bytes;
};

void AppendCharShape(CKeyMaterial& material, const CCharShape& shape)
{
    // The family as it resolves, not as it is named, so two names that resolve to the same family
    // give the same key.
    material.AddText(ResolveFontFamily(shape.fontFamily));
    material.Add(shape.size);
    material.Add(shape.bold);
    material.Add(shape.italic);
    material.Add(shape.color);
    material.Add(shape.underline);
    material.Add(shape.underlineStyle);
    material.Add(shape.underlineColor);
    material.Add(shape.strikeout);
    material.Add(shape.strikeoutColor);
    material.Add(shape.script);
    material.Add(shape.widthRatio);
    material.Add(shape.letterSpacing);
    material.Add(shape.shadeColor.value_or(0xFFFFFFFFu));
    // An absent shade adds the same value as a white shade, but the flag after it tells the two
    // apart.
    material.Add(shape.shadeColor.has_value());
}

// The values of the paragraph shape that setting its lines reads; space around the paragraph,
// breaks and keeping are the layout's, and the heading comes in as the number's text.
void AppendParaShape(CKeyMaterial& material, const CParaShape& shape)
{
    material.Add(shape.alignment);
    material.Add(shape.lineSpacingType);
    material.Add(shape.lineSpacing);
    material.Add(shape.leftIndent);
    material.Add(shape.rightIndent);
    material.Add(shape.firstLineIndent);
    material.Add(static_cast<uint32_t>(shape.tabStops.size()));
    for (const CTabStop& stop : shape.tabStops) {
        material.Add(stop.position);
        material.Add(stop.align);
        material.Add(stop.leader);
    }
}

bool ShapedFromMoreThanTheParagraph(const CCell& cell)
{
    return cell.kind == InlineKind::PageNumber || cell.kind == InlineKind::Equation;
}

} // namespace

std::optional<CShapingKey> ShapingKeyOf(const CDocumentModel& model, const CParagraph& paragraph, double width,
                                        const std::u32string& number)
{
    // A page number changes with the page and an equation with its set pieces, so such paragraphs
    // get no key and are shaped anew.
    if (std::any_of(paragraph.cells.begin(), paragraph.cells.end(), ShapedFromMoreThanTheParagraph))
        return std::nullopt;
    thread_local CKeyMaterial material;
    // The buffer is per thread so threads never share it; it is reset so no bytes of the last call
    // reach this key.
    material = CKeyMaterial();
    material.Add(width);
    material.Add(static_cast<uint32_t>(number.size()));
    for (char32_t code : number)
        material.Add(code);
    AppendParaShape(material, paragraph.shape);
    // Each char shape goes in once, where it is first used; cells name it by that order.
    std::vector<uint16_t> shapes;
    // Ordinals follow first use: with endShape 7 and cells in shapes 3, 7, 3, the ordinals are 0,
    // 1, 0, 1, and shapes 7 and 3 are appended where each is first used. Keys therefore ignore the
    // document's shape ids.
    auto shapeOrdinal = [&](uint16_t index) {
        auto found = std::find(shapes.begin(), shapes.end(), index);
        if (found != shapes.end())
            return static_cast<uint16_t>(found - shapes.begin());
        shapes.push_back(index);
        AppendCharShape(material, model.GetCharShape(index));
        return static_cast<uint16_t>(shapes.size() - 1);
    };
    // The end shape is numbered first, so it always gets ordinal 0.
    material.Add(shapeOrdinal(paragraph.endShape));
    material.Add(static_cast<uint32_t>(paragraph.cells.size()));
    for (const CCell& cell : paragraph.cells) {
        material.Add(cell.kind);
        material.Add(shapeOrdinal(cell.charShape));
        if (cell.kind == InlineKind::Text) {
            material.Add(cell.value);
        } else if (auto box = InlineObjectBox(model, cell)) {
            material.Add(box->width);
            material.Add(box->height);
        }
    }
    return material.Digest();
}

namespace {

// The libraries whose code decides how text is shaped and measured.
constexpr std::string_view kTextLibraries[] = {"pango", "harfbuzz", "freetype", "fontconfig", "fribidi",
                                               "cairo", "glib",     "thai",     "datrie",     "graphite"};

bool IsTextLibrary(std::string_view path)
{
    // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is taken
    // as the name.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    // The match is by substring: "libharfbuzz.so.0" matches "harfbuzz".
    return std::any_of(std::begin(kTextLibraries), std::end(kTextLibraries),
                       [&](std::string_view library) { return name.find(library) != std::string_view::npos; });
}

struct CBuildIds {
    CKeyMaterial material;
    bool programSeen = false;
    bool programHasOne = false;
};

// The GNU build id note of one loaded object, empty when it has none.
std::string_view BuildIdOf(const dl_phdr_info& info)
{
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info.dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        const auto* at = reinterpret_cast<const char*>(info.dlpi_addr + header.p_vaddr);
        const char* end = at + header.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const char* name = at + sizeof(ElfW(Nhdr));
            // Name and descriptor are each padded to 4 bytes: an n_namesz of 5 takes 8 bytes.
            const char* descriptor = name + ((note->n_namesz + 3) & ~3u);
            const char* next = descriptor + ((note->n_descsz + 3) & ~3u);
            // A note running past its segment ends the scan of that segment.
            if (next > end)
                break;
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0)
                return {descriptor, note->n_descsz};
            at = next;
        }
    }
    return {};
}

int AddBuildId(dl_phdr_info* info, size_t, void* data)
{
    auto& ids = *static_cast<CBuildIds*>(data);
    const std::string_view id = BuildIdOf(*info);
    // The first object listed is the program itself.
    if (!ids.programSeen) {
        ids.programSeen = true;
        // A program without a build id leaves the flag false, and ShapingFingerprint then gives
        // none.
        ids.programHasOne = !id.empty();
        ids.material.AddText(id);
        return 0;
    }
    const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
    // Objects other than the listed libraries add nothing; a text library adds its file name and
    // then its id, in the order the loader lists them.
    if (IsTextLibrary(path)) {
        ids.material.AddText(path.substr(path.find_last_of('/') + 1));
        ids.material.AddText(id);
    }
    return 0;
}

void AddFonts(CKeyMaterial& material)
{
    FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
    if (!fonts)
        return;
    std::vector<std::string> entries;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0, version = 0;
        // A font without a file is skipped; a missing index or version stays 0, giving entries
        // such as "/f.ttf#0@0".
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        FcPatternGetInteger(fonts->fonts[i], FC_FONTVERSION, 0, &version);
        entries.push_back(reinterpret_cast<const char*>(file) + ("#" + std::to_string(index)) + "@" +
                          std::to_string(version));
    }
    // Sorting makes the digest independent of the order fontconfig lists its fonts in.
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries)
        material.AddText(entry);
}

} // namespace

std::optional<CShapingKey> ShapingFingerprint()
{
    // A static local: it is computed on the first call, and fonts installed later in the process
    // never change it.
    static const std::optional<CShapingKey> fingerprint = []() -> std::optional<CShapingKey> {
        CBuildIds ids;
        dl_iterate_phdr(AddBuildId, &ids);
        if (!ids.programHasOne)
            return std::nullopt;
        // Shaping resolves its fonts through the same configuration.
        ResolveFontFamily("");
        AddFonts(ids.material);
        return ids.material.Digest();
    }();
    return fingerprint;
}
