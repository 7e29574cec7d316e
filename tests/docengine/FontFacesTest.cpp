#include "docengine/Document.h"
#include "docengine/FontFaces.h"
#include "docengine/PageFrame.h"
#include "docengine/TextShaper.h"

#include "TestSupport.h"

#include <pango/pangocairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The families fontconfig has, in lower case, as Pango lists them.
const std::set<std::string>& InstalledFamilies()
{
    static const std::set<std::string> families = [] {
        std::set<std::string> names;
        PangoFontFamily** listed = nullptr;
        int count = 0;
        pango_font_map_list_families(pango_cairo_font_map_get_default(), &listed, &count);
        for (int i = 0; i < count; ++i)
            names.insert(Lower(pango_font_family_get_name(listed[i])));
        g_free(listed);
        return names;
    }();
    return families;
}

// No user configuration and no "font_faces" from the environment: the built-in table alone.
class FontFaces : public CIsolatedFolderTest {
protected:
    CScopedEnvironment m_noExtension{"KESTRIN_FONT_FACES", std::nullopt};
};

struct CInstalledCase {
    const char* face;
    const char* family; // what the face resolves to when this family is installed
    const char* package;
};

void PrintTo(const CInstalledCase& row, std::ostream* out)
{
    *out << '"' << row.face << "\" -> " << row.family;
}

class InstalledFaces : public FontFaces, public ::testing::WithParamInterface<CInstalledCase> {};

// Faces as documents from the word processor name them, resolved against the fonts on this
// machine. A row whose family is not installed is skipped with the package that gives it.
const CInstalledCase kInstalledCases[] = {
    {"함초롬바탕", "NanumMyeongjo", "fonts-nanum"},
    {"HCR Batang", "NanumMyeongjo", "fonts-nanum"},
    {"함초롬돋움", "NanumGothic", "fonts-nanum"},
    {"바탕", "NanumMyeongjo", "fonts-nanum"},
    {"Dotum", "NanumGothic", "fonts-nanum"},
    {"굴림", "NanumGothic", "fonts-nanum"},
    {"굴림체", "NanumGothicCoding", "fonts-nanum"},
    {"맑은 고딕", "NanumBarunGothic", "fonts-nanum"},
    {"HY헤드라인M", "NanumSquare", "fonts-nanum"},
    {"한양중고딕", "NanumGothic", "fonts-nanum"},
    {"휴먼명조", "NanumMyeongjo", "fonts-nanum"},
    {"궁서", "UnGungseo", "fonts-unfonts-core"},
    {"Times New Roman", "Liberation Serif", "fonts-liberation2"},
    {"Arial", "Liberation Sans", "fonts-liberation2"},
    {"Courier New", "Liberation Mono", "fonts-liberation2"},
    {"Calibri", "Carlito", "fonts-crosextra-carlito"},
    {"Cambria", "Caladea", "fonts-crosextra-caladea"},
    // Latin names match in any case, and white space around a name does not count.
    {"  times NEW roman\t", "Liberation Serif", "fonts-liberation2"},
    {"MALGUN GOTHIC", "NanumBarunGothic", "fonts-nanum"},
    {"Arial TUR", "Liberation Sans", "fonts-liberation2"},
    {" 바탕 ", "NanumMyeongjo", "fonts-nanum"},
    // Installed families stay themselves, so the engine's own documents lay out as before.
    {"NanumMyeongjo", "NanumMyeongjo", "fonts-nanum"},
    {"NanumBarunGothic", "NanumBarunGothic", "fonts-nanum"},
    {"NanumSquare", "NanumSquare", "fonts-nanum"},
    // Faces the table does not know: sans-serif when the name says so, serif otherwise.
    {"No Such Face", "NanumMyeongjo", "fonts-nanum"},
    {"한컴 윤고딕 740", "NanumGothic", "fonts-nanum"},
    {"#태그래픽", "NanumGothic", "fonts-nanum"},
    {"", "NanumMyeongjo", "fonts-nanum"},
};

TEST_P(InstalledFaces, ResolveToTheirStandIn)
{
    const CInstalledCase& row = GetParam();
    if (!InstalledFamilies().count(Lower(row.family)))
        GTEST_SKIP() << row.family << " is not installed (package " << row.package << ")";
    EXPECT_EQ(ResolveFontFamily(row.face), row.family);
}

INSTANTIATE_TEST_SUITE_P(Table, InstalledFaces, ::testing::ValuesIn(kInstalledCases));

struct CTableCase {
    const char* extension;
    const char* face;
    std::set<std::string> installed;
    const char* family;
};

// The table's order of preference and the setting's pairs, against given sets of installed
// families (lower case, as fontconfig's list is compared).
TEST(FontFaceTable, PrefersAndDegradesInOrder)
{
    const CTableCase cases[] = {
        // Without Nanum, the next Korean family of the face's kind.
        {"", "바탕", {"unbatang", "undotum"}, "UnBatang"},
        {"", "Dotum", {"baekmuk dotum", "noto sans cjk kr"}, "Baekmuk Dotum"},
        {"", "궁서", {"ungungseo", "nanummyeongjo"}, "UnGungseo"},
        {"", "궁서", {"nanummyeongjo"}, "NanumMyeongjo"},
        {"", "HY헤드라인M", {"nanumgothic", "nanummyeongjo"}, "NanumGothic"},
        {"", "Times New Roman", {"nimbus roman", "nanummyeongjo"}, "Nimbus Roman"},
        // No metric-compatible family: the Korean family of the same kind.
        {"", "Arial", {"nanummyeongjo", "nanumgothic"}, "NanumGothic"},
        // Nothing of the kind installed: the kind's default, for fontconfig to substitute.
        {"", "Courier New", {}, "NanumGothicCoding"},
        {"", "No Such Face", {}, "NanumMyeongjo"},
        {"", "No Such Sans", {}, "NanumGothic"},
        // The setting's pairs come first, even before an installed family of the same name.
        {"Arial=DejaVu Serif; 함초롬바탕 = NanumGothic", "arial", {"liberation sans", "dejavu serif"}, "DejaVu Serif"},
        {"Arial=DejaVu Serif; 함초롬바탕 = NanumGothic", " 함초롬바탕", {"nanumgothic", "nanummyeongjo"}, "NanumGothic"},
        {"NanumGothic=NanumMyeongjo", "NanumGothic", {"nanumgothic", "nanummyeongjo"}, "NanumMyeongjo"},
        {"My Face=Missing Family, NanumSquare", "my face", {"nanumsquare"}, "NanumSquare"},
        // A pair whose families are all missing leaves the face to the table.
        {"Arial=Missing Family", "Arial", {"liberation sans"}, "Liberation Sans"},
        // Malformed pairs are ignored; the well-formed ones around them still count.
        {"=NanumGothic;Arial;;Times New Roman=;Cambria=NanumSquare", "Times New Roman", {"liberation serif", "nanumsquare"}, "Liberation Serif"},
        {"=NanumGothic;Arial;;Times New Roman=;Cambria=NanumSquare", "Cambria", {"caladea", "nanumsquare"}, "NanumSquare"},
    };
    for (const CTableCase& row : cases) {
        SCOPED_TRACE(std::string("extension \"") + row.extension + "\", face \"" + row.face + "\"");
        EXPECT_EQ(CFaceTable(row.extension).Resolve(row.face, row.installed), row.family);
    }
}

// The setting reaches the engine's own resolution, and dropping it restores the table.
TEST_F(FontFaces, SettingExtendsTheTable)
{
    if (!InstalledFamilies().count("nanummyeongjo"))
        GTEST_SKIP() << "NanumMyeongjo is not installed (package fonts-nanum)";
    {
        CScopedEnvironment pairs("KESTRIN_FONT_FACES", std::string("Arial=NanumMyeongjo;Q Face=NanumMyeongjo"));
        EXPECT_EQ(ResolveFontFamily("Arial"), "NanumMyeongjo");
        EXPECT_EQ(ResolveFontFamily("q face"), "NanumMyeongjo");
    }
    EXPECT_NE(ResolveFontFamily("Arial"), "NanumMyeongjo");
}

// A paragraph in a Latin face is drawn with its metric-compatible family, not with a Korean
// face standing in for whatever fontconfig would substitute.
TEST_F(FontFaces, TextIsShapedWithTheStandIn)
{
    if (!InstalledFamilies().count("liberation serif"))
        GTEST_SKIP() << "Liberation Serif is not installed (package fonts-liberation2)";
    CDocument document;
    CCharShape shape;
    shape.fontFamily = "Times New Roman";
    document.SetTypingCharShape(shape);
    document.InsertText("Metric widths");
    auto frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame);
    ASSERT_FALSE(frame->texts.empty());
    PangoLayoutLine* line = pango_layout_get_line_readonly(frame->texts[0].layout.get(), frame->texts[0].line);
    ASSERT_TRUE(line && line->runs);
    auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
    PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
    EXPECT_STREQ(pango_font_description_get_family(used), "Liberation Serif");
    pango_font_description_free(used);
}

} // namespace
