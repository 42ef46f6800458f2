// Frames drawn through the console context and the host rasteriser, read back from the display
// copy and held against golden pictures (tests/golden/).
#include <cmath>
#include <vector>

#include <filesystem>

#include "console_test.h"
#include "gcPrimBuffer.h"
#include "golden_png.h"
#include "temp_folder.h"

namespace {

class GoldenTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        Start();
    }
    void TearDown() override {
        delete shader;
        shader = nullptr;
        ConsoleTest::TearDown();
    }
    // The rasteriser on; the whole display scissored in; a shader for the draws.
    void Start() {
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        const mddiRect whole{0, 0, display->GetWidth(), display->GetHeight()};
        context->SetScissor(&whole);
        delete shader;
        shader = new TestShader(context);
    }
    void Reopen(int width, int height, mddiDisplayMode mode) {
        Close();
        Open(width, height, mode);
        Start();
    }
    // The display copy clears the embedded buffer to the clear colour: one swap before the frame
    // gives it the background.
    void Background(mddiColour colour) {
        context->SetClearColour(colour);
        display->SwapBuffers(true);
    }
    // Ends the frame and shows it; the display copy then holds it.
    void Show() {
        context->EndFrame();
        display->SwapBuffers(true);
    }
    static golden::Image Picture(uint32_t left, uint32_t top) {
        golden::Image image;
        EXPECT_TRUE(golden::ReadDisplayCopy(left, top, golden::kMaxWidth, golden::kMaxHeight, &image));
        return image;
    }
    void Triangles(std::initializer_list<std::pair<mddiVector, mddiColour>> vertices) {
        gcPrimStream* s = context->BeginPrims(shader, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, static_cast<int>(vertices.size()));
        for (const auto& [p, c] : vertices) s->Vertex(&p, c);
        context->EndPrims(s);
    }
    // A camera 'view' (the engine's view space looks down +z) and a view window of the middle
    // 320 x 240 of an NTSC display.
    void Perspective(float fieldOfView) {
        context->SetProjectionMode(PROJECTION_PERSPECTIVE);
        context->SetCamera(1.0f, 100.0f, fieldOfView, 4.0f / 3.0f);
        context->SetViewWindow(0.25f, 0.25f, 0.75f, 0.75f);
        context->IdentityMatrix(MATRIX_MODELVIEW);
    }

    TestShader* shader = nullptr;
};

// A ribbon receding from the camera and rising, every vertex a colour of its own.
struct StripVertex {
    mddiVector p;
    mddiColour c;
};
std::vector<StripVertex> Ribbon() {
    static const mddiColour colours[] = {0xFFFF3030u, 0xFFFFA020u, 0xFFF0F040u, 0xFF40E040u, 0xFF30C0C0u,
                                         0xFF3050FFu, 0xFFA040F0u, 0xFFFF60C0u, 0xFFFFFFFFu, 0xFF808080u};
    std::vector<StripVertex> v;
    for (int i = 0; i < 10; ++i) {
        const float z = 3.0f + 2.5f * static_cast<float>(i / 2);
        const float y = -1.1f + 0.45f * static_cast<float>(i / 2);
        const float x = (i % 2 ? 1.4f : -1.4f) + 0.5f * static_cast<float>(i / 2);
        v.push_back({{x, y, z}, colours[i]});
    }
    return v;
}

// A unit sphere from an octahedron divided `depth` times, as a triangle list of positions
// (which are also the normals), clockwise seen from outside in the engine's left-handed space.
std::vector<mddiVector> Sphere(int depth) {
    std::vector<mddiVector> tris;
    const mddiVector axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const int faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {0, 5, 2}, {2, 5, 1}, {1, 5, 3}, {3, 5, 0}};
    for (const auto& f : faces) tris.insert(tris.end(), {axes[f[0]], axes[f[1]], axes[f[2]]});
    auto unit = [](mddiVector v) {
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return mddiVector(v.x / l, v.y / l, v.z / l);
    };
    auto mid = [&](const mddiVector& a, const mddiVector& b) {
        return unit(mddiVector(a.x + b.x, a.y + b.y, a.z + b.z));
    };
    for (int d = 0; d < depth; ++d) {
        std::vector<mddiVector> next;
        for (size_t i = 0; i < tris.size(); i += 3) {
            const mddiVector &a = tris[i], &b = tris[i + 1], &c = tris[i + 2];
            const mddiVector ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
            next.insert(next.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
        }
        tris.swap(next);
    }
    return tris;
}

}  // namespace

TEST_F(GoldenTest, AClearedFrame) {
    // The copy of each frame clears the embedded buffer to the clear colour, so the second frame
    // shows it.
    context->SetClearColour(0xFF3366CCu);
    for (int frame = 0; frame < 2; ++frame) {
        context->BeginFrame();
        context->Clear(MDDI_CLEAR_DEPTH | 1);
        Show();
    }
    EXPECT_TRUE(golden::MatchesGolden("clear_ntsc", Picture(160, 120)));
}

TEST_F(GoldenTest, APalDepthClearReachesTheBottomRows) {
    Reopen(640, 528, DISPLAY_PAL);
    context->SetClearColour(0xFF202020u);
    context->BeginFrame();
    context->SetProjectionMode(PROJECTION_PIXELS);
    context->IdentityMatrix(MATRIX_MODELVIEW);
    context->SetCullMode(CULL_NONE);
    context->SetAlphaRef(0.0f);
    // A red wall near the eye over the whole display, then a depth clear, then a green panel far
    // behind where the wall was, reaching the bottom edge: it shows wherever the clear reached.
    const mddiColour red = 0xFFC02020u, green = 0xFF20C040u;
    Triangles({{{0, 0, 2}, red}, {{640, 0, 2}, red}, {{0, 528, 2}, red},
               {{640, 0, 2}, red}, {{640, 528, 2}, red}, {{0, 528, 2}, red}});
    context->Clear(MDDI_CLEAR_DEPTH);
    Triangles({{{40, 380, 500}, green}, {{280, 380, 500}, green}, {{40, 528, 500}, green},
               {{280, 380, 500}, green}, {{280, 528, 500}, green}, {{40, 528, 500}, green}});
    Show();
    // The bottom left 320 x 240, its last 48 rows below the NTSC frame.
    EXPECT_TRUE(golden::MatchesGolden("clear_pal_bottom", Picture(0, 288)));
}

TEST_F(GoldenTest, APerspectiveStripWithVertexColours) {
    Background(0xFF101018u);
    context->SetCullMode(CULL_NONE);
    context->BeginFrame();
    context->Clear(MDDI_CLEAR_DEPTH);
    Perspective(1.2f);
    const std::vector<StripVertex> ribbon = Ribbon();
    gcPrimStream* s = context->BeginPrims(shader, PRIM_TRIANGLE_STRIP, MDDI_VERTEX_COLOUR, static_cast<int>(ribbon.size()));
    for (const StripVertex& v : ribbon) s->Vertex(&v.p, v.c);
    context->EndPrims(s);
    Show();
    EXPECT_TRUE(golden::MatchesGolden("receding_ribbon", Picture(160, 120)));
}

TEST_F(GoldenTest, TheSameStripThroughAPrimitiveBuffer) {
    const std::vector<StripVertex> ribbon = Ribbon();
    auto* buffer = dynamic_cast<gcPrimBuffer*>(device->NewPrimBuffer(context));
    ASSERT_NE(buffer, nullptr);
    buffer->Create(PRIM_TRIANGLE_STRIP, MDDI_VERTEX_COLOUR, HINT_DEFAULT, static_cast<int>(ribbon.size()), 0);
    mddiPrimBufferStream* w = buffer->Lock();
    ASSERT_NE(w, nullptr);
    for (const StripVertex& v : ribbon) w->Vertex(&v.p, v.c);
    buffer->Unlock(w);

    Background(0xFF101018u);
    context->SetCullMode(CULL_NONE);
    context->BeginFrame();
    context->Clear(MDDI_CLEAR_DEPTH);
    Perspective(1.2f);
    context->DrawPrimBuffer(shader, buffer);
    Show();
    EXPECT_TRUE(golden::MatchesGolden("receding_ribbon", Picture(160, 120)));
    buffer->Release();
}

TEST_F(GoldenTest, AlphaCompareAndBackFaceCulling) {
    Background(0xFF404040u);
    context->BeginFrame();
    context->Clear(MDDI_CLEAR_DEPTH);
    context->SetProjectionMode(PROJECTION_PIXELS);
    context->IdentityMatrix(MATRIX_MODELVIEW);
    // Alpha rising from 0 on the left to 255 on the right: only what is above the reference 0.5
    // is drawn, so the triangle is cut where its alpha passes 127.
    context->SetAlphaRef(0.5f);
    context->SetCullMode(CULL_NONE);
    Triangles({{{170, 130, 5}, 0x00FFC000u}, {{470, 130, 5}, 0xFFFFC000u}, {{170, 230, 5}, 0x00FF8000u}});
    // Two triangles with back faces culled: the clockwise one faces the viewer and is drawn, the
    // counter-clockwise one is not.
    context->SetAlphaRef(0.0f);
    context->SetCullMode(CULL_BACK);
    Triangles({{{180, 260, 5}, 0xFF40C0FFu}, {{300, 260, 5}, 0xFF4060FFu}, {{180, 350, 5}, 0xFF40FFA0u}});
    Triangles({{{340, 260, 5}, 0xFFFF4040u}, {{340, 350, 5}, 0xFFFF4040u}, {{460, 260, 5}, 0xFFFF4040u}});
    // The same counter-clockwise triangle, smaller, with culling off: drawn.
    context->SetCullMode(CULL_NONE);
    Triangles({{{380, 290, 5}, 0xFFFF4040u}, {{380, 340, 5}, 0xFFFF4040u}, {{430, 290, 5}, 0xFFFF4040u}});
    Show();
    EXPECT_TRUE(golden::MatchesGolden("alpha_cull", Picture(160, 120)));
}

TEST_F(GoldenTest, ALitSphere) {
    Reopen(640, 528, DISPLAY_PAL);
    Background(0xFF182028u);
    context->BeginFrame();
    context->Clear(MDDI_CLEAR_DEPTH);
    context->SetProjectionMode(PROJECTION_PERSPECTIVE);
    context->SetCamera(1.0f, 100.0f, 1.0f, 640.0f / 528.0f);
    context->SetViewWindow(0.0f, 0.0f, 1.0f, 1.0f);
    // The camera 5.5 back from the sphere; the lights are set with the camera's matrix loaded, so
    // they stay fixed in the scene.
    mddiMatrix view;
    view.Identity();
    view.m[14] = 5.5f;
    context->LoadMatrix(MATRIX_MODELVIEW, &view);
    context->SetAmbientLight(0xFF202020u);
    const mddiVector travel(1.0f, -1.0f, 1.0f);  // from the upper left, towards the sphere
    context->EnableLight(0, true);
    context->SetLightType(0, LIGHT_DIRECTIONAL);
    context->SetLightColour(0, 0xFFD0D0D0u);
    context->SetLightDirection(0, &travel);
    const mddiVector right(3.0f, 0.5f, -2.0f);
    context->EnableLight(1, true);
    context->SetLightType(1, LIGHT_POINT);
    context->SetLightColour(1, 0xFF3060FFu);
    context->SetLightPosition(1, &right);
    const mddiVector below(-0.5f, -3.0f, -2.0f), up(0.2f, 0.75f, 0.5f);
    context->EnableLight(2, true);
    context->SetLightType(2, LIGHT_SPOT);
    context->SetLightColour(2, 0xFFFF4020u);
    context->SetLightPosition(2, &below);
    context->SetLightDirection(2, &up);
    context->SetLightCone(2, 0.9f, 0.05f, 0.0f);
    shader->lit = true;
    shader->diffuse = 0xFFFFE0C0u;

    const std::vector<mddiVector> sphere = Sphere(4);
    gcPrimStream* s = context->BeginPrims(shader, PRIM_TRIANGLES, MDDI_VERTEX_NORMAL, static_cast<int>(sphere.size()));
    for (const mddiVector& p : sphere) s->Vertex(&p, &p);
    context->EndPrims(s);
    Show();
    EXPECT_GT(hostGxControlState()->culledTriangles, 1000);  // the far side
    EXPECT_TRUE(golden::MatchesGolden("lit_sphere", Picture(160, 144)));
}

TEST(GoldenHelper, AMismatchLeavesTheActualPictureAndADifference) {
    TempFolder folder;
    golden::Image picture{4, 3, std::vector<uint8_t>(4 * 3 * 3, 90)};
    const std::string goldenPath = folder.Path("picture.png");
    ASSERT_TRUE(golden::WritePng(goldenPath, picture));
    const std::string name = "golden_helper_check";
    EXPECT_TRUE(golden::MatchesPicture(goldenPath, name, picture));
    EXPECT_FALSE(std::filesystem::exists(golden::OutputPath(name, "actual")));

    golden::Image changed = picture;
    changed.rgb[(1 * 4 + 2) * 3 + 1] = 200;
    const ::testing::AssertionResult result = golden::MatchesPicture(goldenPath, name, changed);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("1 pixels differ, the first at (2, 1): 90,200,90 for 90,90,90"),
              std::string::npos)
        << result.message();
    golden::Image actual, diff;
    ASSERT_TRUE(golden::ReadPng(golden::OutputPath(name, "actual"), &actual));
    ASSERT_TRUE(golden::ReadPng(golden::OutputPath(name, "diff"), &diff));
    EXPECT_EQ(actual.rgb, changed.rgb);
    EXPECT_EQ(std::vector<uint8_t>(diff.At(2, 1), diff.At(2, 1) + 3), (std::vector<uint8_t>{255, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(diff.At(0, 0), diff.At(0, 0) + 3), (std::vector<uint8_t>{30, 30, 30}));

    // A picture of another size, no golden at all, and one larger than a golden may be.
    EXPECT_FALSE(golden::MatchesPicture(goldenPath, name, golden::Image{3, 3, std::vector<uint8_t>(27, 90)}));
    EXPECT_FALSE(golden::MatchesPicture(folder.Path("none.png"), name, picture));
    EXPECT_TRUE(std::filesystem::exists(golden::OutputPath(name, "actual")));
    EXPECT_FALSE(golden::MatchesPicture(goldenPath, name, golden::Image{321, 1, std::vector<uint8_t>(321 * 3, 0)}));
    std::filesystem::remove(golden::OutputPath(name, "actual"));
    std::filesystem::remove(golden::OutputPath(name, "diff"));
}
