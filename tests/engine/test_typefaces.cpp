// TrueType typefaces over fonts written by the project's TrueType writer: the handler's names, the
// character set, the metrics FreeType reports at the engine's pixel size, files that are no face,
// and FreeType's memory going through the engine's record and all coming back.
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "SimpleShader.h"
#include "engine/scene_test_support.h"
#include "tLoadManager.h"
#include "tShader.h"
#include "tTypeFace.h"
#include "truetype_writer.h"

namespace {

using scene_test::SceneTest;

class TypeFaceTest : public SceneTest {
protected:
    // The bytes as a file of that name, loaded through the load manager: its status.
    tLoadStatus LoadAs(const std::string& bytes, const char* name) {
        tFile* file = InMemory(bytes);
        file->SetFilename(name);
        return Context()->GetLoadManager()->Load(file);
    }
    tTypeFace* Face(const char* name) { return Find<tTypeFace>(name); }
};

TEST(TypeFaceHandler, TakesNamesEndingInTtfInAnyCase) {
    tTypeFaceHandler handler;
    for (const char* yes : {"FONT.TTF", "font.ttf", "a.TtF", "ttf", "fonts\\sans.ttf"}) EXPECT_TRUE(handler.CheckExtension(yes)) << yes;
    for (const char* no : {"tf", "", "font.ttx", "font.tt", "font.ttf.m3d"}) EXPECT_FALSE(handler.CheckExtension(no)) << no;
    EXPECT_FALSE(handler.CheckExtension(nullptr));
}

TEST_F(TypeFaceTest, AGeneratedFontOpensWithTheMetricsItWasWrittenWith) {
    const long liveBefore = m3d::FreeTypeLiveBlocks(), madeBefore = m3d::FreeTypeAllocations();
    // 800 / -200 of 1,000 units at 12 pixels: ascender 9.6 rounded up to 10, descender -2.4 down to
    // -3; the line height is never below the pixel size.
    ASSERT_EQ(LoadAs(zvtools::WriteTrueType(zvtools::AsciiTrueType(800, -200)), "fonts\\FONT.TTF"), LOAD_OK);
    tTypeFace* face = Face("FONT.TTF");
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(TakeWarnings().empty());
    EXPECT_EQ(face->GetPixelSize(), 12);
    EXPECT_EQ(face->GetAscender(), 10);
    EXPECT_EQ(face->GetLineHeight(), 12);
    FT_Face ft = face->GetHandle()->GetFace();
    EXPECT_EQ(ft->size->metrics.x_ppem, 12);
    EXPECT_EQ(ft->size->metrics.y_ppem, 12);
    EXPECT_EQ(ft->num_glyphs, 96);
    EXPECT_EQ(FT_Get_Char_Index(ft, 'A'), FT_UInt('A' - 0x20 + 1));
    // A taller face: 1,600 units give 20 pixels above the baseline and a line of 20 - 3.
    ASSERT_EQ(LoadAs(zvtools::WriteTrueType(zvtools::AsciiTrueType(1600, -200)), "tall.ttf"), LOAD_OK);
    tTypeFace* tall = Face("tall.ttf");
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->GetAscender(), 20);
    EXPECT_EQ(tall->GetLineHeight(), 17);
    // The default set: the printable ASCII characters, sorted.
    ASSERT_EQ(face->GetNumCharacters(), 95);
    for (int i = 0; i < 95; ++i) EXPECT_EQ(face->GetCharacters()[i], 0x20 + i);
    // The shader template: blended, unlit.
    auto* simple = dynamic_cast<SimpleShader*>(face->GetShaderTemplate()->GetShader());
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->GetBlendMode(), 1);

    // Every FreeType block came from the engine's record and goes back with the typefaces.
    EXPECT_GT(m3d::FreeTypeAllocations(), madeBefore);
    EXPECT_GT(m3d::FreeTypeLiveBlocks(), liveBefore);
    Inventory()->RemoveSectionElements("scene");
    EXPECT_EQ(Face("FONT.TTF"), nullptr);
    EXPECT_EQ(m3d::FreeTypeLiveBlocks(), liveBefore);
}

TEST_F(TypeFaceTest, FilesThatAreNoFaceAreRefusedWithAWarning) {
    const long liveBefore = m3d::FreeTypeLiveBlocks();
    std::vector<std::string> bad = zvtools::TruncatedTrueType(zvtools::WriteTrueType(zvtools::AsciiTrueType(800, -200)), 8);
    bad.push_back(zvtools::NotAFont());
    bad.push_back("");
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        const tLoadStatus status = LoadAs(bad[i], "bad.ttf");
        tTypeFace* face = Face("bad.ttf");
        EXPECT_EQ(face != nullptr, status == LOAD_OK);
        if (status != LOAD_OK) {
            EXPECT_FALSE(TakeWarnings().empty());
        }
        Inventory()->RemoveSectionElements("scene");
    }
    // The text file and the shortest cuts are surely not faces.
    EXPECT_EQ(LoadAs(zvtools::NotAFont(), "text.ttf"), LOAD_ERROR);
    EXPECT_EQ(LoadAs(bad[0], "cut.ttf"), LOAD_ERROR);
    EXPECT_EQ(m3d::FreeTypeLiveBlocks(), liveBefore);
}

TEST(TypeFace, CharacterSetsAreSortedAndNullKeepsThem) {
    tTypeFace face(nullptr, 12, 1.0f, "ba");
    EXPECT_FALSE(face.HasFace());
    ASSERT_EQ(face.GetNumCharacters(), 2);
    EXPECT_EQ(face.GetCharacters()[0], 'a');
    EXPECT_EQ(face.GetCharacters()[1], 'b');
    face.SetCharacters(static_cast<const char*>(nullptr));
    face.SetCharacters(static_cast<const unsigned short*>(nullptr));
    EXPECT_EQ(face.GetNumCharacters(), 2);
    const unsigned short wide[] = {0x3042, 'z', 0x2030, 0};
    face.SetCharacters(wide);
    ASSERT_EQ(face.GetNumCharacters(), 3);
    EXPECT_EQ(face.GetCharacters()[0], 'z');
    EXPECT_EQ(face.GetCharacters()[2], 0x3042);
    EXPECT_EQ(face.GetCharacters()[3], 0);
}

TEST(FreeTypeMemory, ReallocationKeepsTheOldBytesAndCountsBlocks) {
    const long live = m3d::FreeTypeLiveBlocks();
    auto* block = static_cast<unsigned char*>(m3d::ft_alloc(m3d::FreeTypeMemory(), 16));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 16; ++i) block[i] = static_cast<unsigned char>(i * 7);
    auto* grown = static_cast<unsigned char*>(m3d::ft_realloc(m3d::FreeTypeMemory(), 16, 32, block));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(grown[i], i * 7);
    EXPECT_EQ(m3d::FreeTypeLiveBlocks(), live + 1);
    auto* shrunk = static_cast<unsigned char*>(m3d::ft_realloc(m3d::FreeTypeMemory(), 32, 4, grown));
    EXPECT_EQ(shrunk[3], 21);
    m3d::ft_free(m3d::FreeTypeMemory(), shrunk);
    m3d::ft_free(m3d::FreeTypeMemory(), nullptr);
    EXPECT_EQ(m3d::ft_alloc(m3d::FreeTypeMemory(), 0), nullptr);
    EXPECT_EQ(m3d::FreeTypeLiveBlocks(), live);
}

}  // namespace
