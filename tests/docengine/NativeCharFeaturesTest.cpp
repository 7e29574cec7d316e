// Our own format with the char features and equations of the word processor's documents:
// features are written where a shape has them and read back; a shape without any is written
// as before; an equation is written as its script.

#include "docengine/format/native/NativeFormat.h"

#include <gtest/gtest.h>

namespace {

// Picture loader for the parser; these documents hold no pictures, so every lookup fails with
// NotFound.
Result<std::vector<uint8_t>> NoPictures(const std::string&)
{
    return MakeError(ErrorKind::NotFound, "no pictures here");
}

} // namespace

TEST(NativeCharFeatures, FeaturesRoundTripAndEquationsAreWrittenAsTheirScript)
{
    CDocumentModel model = MakeEmptyDocumentModel();
    CCharShape featured;
    featured.underline = UnderlineKind::Above;
    featured.underlineStyle = CharLineStyle::Dash;
    featured.underlineColor = 0x00FF00;
    featured.strikeout = true;
    featured.strikeoutColor = 0xFF0000;
    featured.script = ScriptPosition::Subscript;
    featured.widthRatio = 90;
    featured.letterSpacing = -5.5;
    featured.shadeColor = 0xFFFF00;
    model.charShapes.push_back(featured);
    model.objects[3] = CEquation{"x over 2", 12, 0, 20, 10};
    model.nextObjectId = 4;
    // The second field of each cell is the char shape index that every read cell must keep as 1;
    // the equation cell's third field names object 3.
    model.paragraphs[0].cells = {{InlineKind::Text, 1, 'y'}, {InlineKind::Equation, 1, 3}};

    const std::string xml = WriteNativeXml(model).xml;
    auto read = ParseNativeXml(xml, NoPictures);
    ASSERT_TRUE(read) << read.GetError().message;
    // Every feature set above must compare equal after the round trip, including the negative
    // fractional letter spacing.
    EXPECT_EQ(read->model.charShapes, model.charShapes);
    // The equation comes back as plain text after 'y', so its script is written into the body
    // rather than as an object.
    EXPECT_EQ(read->model.GetPlainText(), "yx over 2");
    for (const CCell& cell : read->model.paragraphs.at(0).cells)
        EXPECT_EQ(cell.charShape, 1);
    // Hence no objects remain after reading, though the written model had one.
    EXPECT_TRUE(read->model.objects.empty());
}

TEST(NativeCharFeatures, ShapesWithoutFeaturesReadAndWriteAsBefore)
{
    // A version 2 document whose char shape has only family, size, bold, italic and color
    // attributes.
    const std::string earlier = "<kestrin-document version=\"2\"><charShapes><charShape family=\"NanumGothic\" size=\"11\" "
                                "bold=\"1\" italic=\"0\" color=\"102030\"/></charShapes><objects/><body><section><p/>"
                                "</section></body><areaTexts/></kestrin-document>";
    auto read = ParseNativeXml(earlier, NoPictures);
    ASSERT_TRUE(read) << read.GetError().message;
    // Fields not set here keep their defaults, so the read shape must carry no features.
    CCharShape expected;
    expected.fontFamily = "NanumGothic";
    expected.size = 11;
    expected.bold = true;
    expected.color = 0x102030;
    ASSERT_EQ(read->model.charShapes.size(), 1u);
    EXPECT_EQ(read->model.charShapes[0], expected);
    const std::string written = WriteNativeXml(read->model).xml;
    // Writing it again must give the same attribute list, with no feature attributes added.
    EXPECT_NE(written.find("<charShape family=\"NanumGothic\" size=\"11\" bold=\"1\" italic=\"0\" color=\"102030\"/>"),
              std::string::npos)
        << written;

    const std::string sideways = "<kestrin-document version=\"2\"><charShapes><charShape underline=\"sideways\"/>"
                                 "</charShapes><objects/><body><section><p/></section></body></kestrin-document>";
    // An underline value outside the known kinds makes the whole parse fail.
    EXPECT_FALSE(ParseNativeXml(sideways, NoPictures));
}
