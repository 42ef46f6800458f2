// Shaders from shader and material chunks over the device double: the device shader each chunk
// makes, the parameter calls it receives in file order, the saved colours, and chunks cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_double.h"
#include "m3dDefaultLoaders.h"
#include "mddiShader.h"
#include "scene_writer.h"
#include "shader_scenes.h"
#include "tContext.h"
#include "tFile.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tPlatform.h"
#include "tShader.h"

namespace {

using device_double::Double;
using namespace zvtools;
typedef std::vector<std::string> Calls;

// The platform is a single instance, so a context made by one test is still there for the next in
// the same process. Tests are kept apart by emptying the "shaders" section and the double's call
// log, not by rebuilding the engine.
class ShaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        tPlatform* platform = tPlatform::Create();
        ASSERT_NE(platform, nullptr);
        // Reset, context and loaders belong together and run only when there is no context yet.
        // Resetting the double on later tests would pull it out from under a context already built
        // on it.
        if (!platform->GetContext()) {
            device_double::Reset();
            tContextInitData init;
            ASSERT_NE(platform->CreateContext(&init), nullptr);
            m3d::InstallDefaultLoaders();
        }
        context = platform->GetContext();
        inventory = context->GetInventory();
        // The section is added before it is pushed. TearDown pops it and removes its elements but
        // not the section itself, so this is reached again with the section already known.
        inventory->AddSection("shaders");
        inventory->PushSection("shaders");
        // Drops the calls logged while the context was set up, so a test starts with an empty log.
        Double().calls->clear();
    }
    void TearDown() override {
        // Cleared here and not in the test that sets it, because a failed ASSERT leaves the test
        // body early while TearDown still runs.
        g_LoadSpecialShaders = 0;
        inventory->PopSection();
        inventory->RemoveSectionElements("shaders");
    }

    // Loads the chunks (children of the root) into the section "shaders"; the device's calls
    // from then on are in the log.
    tLoadStatus Load(const SceneChunk& root) {
        const std::string bytes = WriteScene(root);
        // The file reads a heap block of its own, not the local string, which ends with this
        // function. The extra byte lies outside the length given to the file: a 100-byte scene
        // allocates 101 bytes and the file sees 100.
        auto* copy = new unsigned char[bytes.size() + 1];
        std::memcpy(copy, bytes.data(), bytes.size());
        tFile* file = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
        file->SetFilename("shaders.m3d");
        Double().calls->clear();
        return context->GetLoadManager()->Load(file);
    }
    static SceneChunk Scene(std::vector<SceneChunk> chunks) {
        SceneChunk root;
        for (SceneChunk& c : chunks) root.Add(std::move(c));
        return root;
    }
    // Null means the inventory has no shader of that name, which the tests on cut chunks rely on.
    // No reference is added here, so don't use the pointer after the section's elements are
    // removed.
    tShader* Find(const char* name) {
        tSafeEntityCaster<tShader> shaders;
        return tSafeEntityCaster<tShader>::As(inventory->Find(shaders, tEntity::MakeUID(name)));
    }
    // Copies the log and then empties it, so each expectation covers just the calls since the last
    // Take or Load. A second Take straight after gives an empty list.
    static Calls Take() {
        Calls calls = *Double().calls;
        Double().calls->clear();
        return calls;
    }

    // Both are borrowed from the platform and fetched again by each SetUp; the fixture releases
    // neither.
    tContext* context = nullptr;
    tInventory* inventory = nullptr;
};

TEST_F(ShaderTest, ShaderChunksMakeTheirTypeAndSendEveryParameterInFileOrder) {
    // A chunk id the shader loader has no use for, with a payload laid out like a parameter. No
    // SKIP call may show up in the log.
    SceneChunk unknown(0x11FFF);
    unknown.U32(ParameterCode("SKIP")).U32(9);
    // Two entries test special cases: "notes" leaves no device call, and a texture that is not in
    // the inventory is still sent, as null. BLMD comes twice, first 2 and then 4.
    SceneChunk shader =
        ShaderChunk("lit", "simple",
                    {ShaderData("notes", "abc"), ShaderTexture("TEX", "nosuchtexture"), ShaderInt("BLMD", 2),
                     ShaderFloat("SHIN", 8.5f), ShaderColour("DIFF", 0xFF804020),
                     ShaderColour("ENVB", 0x80FFFFFF), ShaderVector("VECT", 1, 2, 3),
                     ShaderMatrix("MATX", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
                     ShaderInt("BLMD", 4)});
    shader.Add(std::move(unknown));
    ASSERT_EQ(Load(Scene({std::move(shader)})), LOAD_OK);
    // A later parameter of an id overrides an earlier one: both reach the device, in order.
    EXPECT_EQ(Take(),
              (Calls{"Device::NewShader(simple,null)", "Shader(simple)::SetTexture(TEX,null)",
                     "Shader(simple)::SetInt(BLMD,2)", "Shader(simple)::SetFloat(SHIN,8.5)",
                     "Shader(simple)::SetColour(DIFF,FF804020)", "Shader(simple)::SetColour(ENVB,80FFFFFF)",
                     "Shader(simple)::SetVector(VECT,1,2,3)",
                     "Shader(simple)::SetMatrix(MATX,1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16)",
                     "Shader(simple)::SetInt(BLMD,4)"}));
    tShader* lit = Find("lit");
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(lit->GetShader(), nullptr);
    EXPECT_STREQ(lit->GetShader()->GetType(), "simple");
    // The single reference is the one held by the tShader, so loading has left no extra one
    // behind.
    EXPECT_EQ(lit->GetShader()->GetRefCount(), 1);

    // While special shaders load, every shader chunk makes an "environment" device shader.
    g_LoadSpecialShaders = 1;
    ASSERT_EQ(Load(Scene({ShaderChunk("special", "simple", {ShaderInt("UVMD", 1)})})), LOAD_OK);
    EXPECT_EQ(Take(), (Calls{"Device::NewShader(environment,null)", "Shader(environment)::SetInt(UVMD,1)"}));
    ASSERT_NE(Find("special"), nullptr);
    EXPECT_STREQ(Find("special")->GetShader()->GetType(), "environment");
}

TEST_F(ShaderTest, SavedColoursComeBackAfterATintAndOnlyThoseTheFileGave) {
    // "all" lists its colours as SPEC, DIFF, EMIS, AMBI, the reverse of the order expected from
    // the reset. The low digits 1 to 4 give the expected position, so a reset in file order would
    // fail.
    ASSERT_EQ(
        Load(Scene({ShaderChunk("tinted", "simple",
                                {ShaderColour("DIFF", 0xFF804020), ShaderColour("ENVB", 0x80FFFFFF)}),
                    ShaderChunk("all", "simple",
                                {ShaderColour("SPEC", 0xFF000004), ShaderColour("DIFF", 0xFF000003),
                                 ShaderColour("EMIS", 0xFF000002), ShaderColour("AMBI", 0xFF000001)})})),
        LOAD_OK);
    tShader* tinted = Find("tinted");
    ASSERT_NE(tinted, nullptr);
    // Discards the calls made by the load, leaving only the tint and the reset to compare.
    Take();
    // The tint goes straight to the device shader, past the tShader, so the saved FF804020 is not
    // overwritten and can be sent again.
    tinted->GetShader()->SetColour(mddiParameterId("DIFF"), 0xFFFFFFFF);
    tinted->ResetOriginalColour();
    // Only the diffuse colour was saved; the environment blend colour went to the device alone.
    EXPECT_EQ(Take(), (Calls{"Shader(simple)::SetColour(DIFF,FFFFFFFF)",
                             "Shader(simple)::SetColour(DIFF,FF804020)"}));
    Find("all")->ResetOriginalColour();
    EXPECT_EQ(
        Take(),
        (Calls{"Shader(simple)::SetColour(AMBI,FF000001)", "Shader(simple)::SetColour(EMIS,FF000002)",
               "Shader(simple)::SetColour(DIFF,FF000003)", "Shader(simple)::SetColour(SPEC,FF000004)"}));

    // Other ids are only passed on; a shader made by the application has nothing to reset.
    tShader* made = new tShader("simple", nullptr);
    // This shader is not in the inventory. The test takes its own reference, so that the Release
    // below is the one that destroys it.
    made->AddRef();
    made->SetOriginalColour(mddiParameterId("ENVB"), 0xFF00FF00);
    made->ResetOriginalColour();
    EXPECT_EQ(Take(), (Calls{"Device::NewShader(simple,null)", "Shader(simple)::SetColour(ENVB,FF00FF00)"}));
    // Compared as a difference because the shaders loaded above are still alive in the inventory.
    const int live = Double().live;
    made->Release();
    EXPECT_EQ(Double().live, live - 1);  // the device shader goes with it
}

TEST_F(ShaderTest, MaterialPassesSetTheFixedParametersOfOneSimpleShaderInTurn) {
    MaterialPass first;
    first.texture = "nosuchtexture";
    // Lighting 2 is expected to arrive as LIT 0, and alphaTest 2 below as ATST 0, while the second
    // pass sends 1 for both. The value 2 therefore tells a check for exactly 1 from a check for
    // non-zero. The modes pass through unchanged.
    first.uvMode = 1, first.filterMode = 2, first.shadeMode = 0, first.lighting = 2;
    first.ambient = 0xFF000001, first.diffuse = 0xFF000002, first.emissive = 0xFF000003,
    first.specular = 0xFF000004;
    first.shininess = 4.0f, first.blendMode = 3, first.alphaTest = 2, first.alphaCompare = 5;
    // Only these two fields are set, so the rest of the second list shows what an untouched
    // MaterialPass leads to, such as ambient FF202020 and filter mode 1.
    MaterialPass second;
    second.lighting = 1, second.alphaTest = 1;
    ASSERT_EQ(Load(Scene({MaterialChunk("material", {first, second})})), LOAD_OK);
    const Calls one = {"Shader(simple)::SetTexture(TEX,null)",
                       "Shader(simple)::SetInt(UVMD,1)",
                       "Shader(simple)::SetInt(FIMD,2)",
                       "Shader(simple)::SetInt(SHMD,0)",
                       "Shader(simple)::SetInt(LIT,0)",
                       "Shader(simple)::SetColour(AMBI,FF000001)",
                       "Shader(simple)::SetColour(DIFF,FF000002)",
                       "Shader(simple)::SetColour(EMIS,FF000003)",
                       "Shader(simple)::SetColour(SPEC,FF000004)",
                       "Shader(simple)::SetFloat(SHIN,4)",
                       "Shader(simple)::SetInt(BLMD,3)",
                       "Shader(simple)::SetInt(ATST,0)",
                       "Shader(simple)::SetInt(ACMP,5)"};
    const Calls two = {"Shader(simple)::SetTexture(TEX,null)",
                       "Shader(simple)::SetInt(UVMD,0)",
                       "Shader(simple)::SetInt(FIMD,1)",
                       "Shader(simple)::SetInt(SHMD,1)",
                       "Shader(simple)::SetInt(LIT,1)",
                       "Shader(simple)::SetColour(AMBI,FF202020)",
                       "Shader(simple)::SetColour(DIFF,FFFFFFFF)",
                       "Shader(simple)::SetColour(EMIS,FF000000)",
                       "Shader(simple)::SetColour(SPEC,FF000000)",
                       "Shader(simple)::SetFloat(SHIN,0)",
                       "Shader(simple)::SetInt(BLMD,0)",
                       "Shader(simple)::SetInt(ATST,1)",
                       "Shader(simple)::SetInt(ACMP,0)"};
    // One creation followed by 13 calls for each pass, 27 in all. Both passes write to the same
    // device shader, so the values of the second are the ones left standing.
    Calls expected = {"Device::NewShader(simple,null)"};
    expected.insert(expected.end(), one.begin(), one.end());
    expected.insert(expected.end(), two.begin(), two.end());
    EXPECT_EQ(Take(), expected);
    // Material colours go to the device only: nothing is saved to reset.
    ASSERT_NE(Find("material"), nullptr);
    Find("material")->ResetOriginalColour();
    EXPECT_TRUE(Take().empty());
}

TEST_F(ShaderTest, ChunksCutShortOrWithLongNamesLoadErrorOrWholeWithoutAFault) {
    // Every shader and material scene of the fixtures, faulty ones included: each loads whole or
    // gives LOAD_ERROR, and a fault keeps no half-read shader.
    for (const NamedScene& scene : ShaderScenes()) {
        // Names the scene in any failure message, since all scenes share the same assertions.
        SCOPED_TRACE(scene.name);
        const tLoadStatus status = Load(scene.root);
        EXPECT_TRUE(status == LOAD_OK || status == LOAD_ERROR);
        // These three scenes must fail. The others may end either way, as long as the status is
        // one of the two allowed.
        if (scene.name == "shader_cut.m3d" || scene.name == "shader_parameter_cut.m3d" ||
            scene.name == "material_pass_cut.m3d") {
            EXPECT_EQ(status, LOAD_ERROR);
            EXPECT_EQ(Find("cut"), nullptr);
            EXPECT_EQ(Find("cutparam"), nullptr);
            EXPECT_EQ(Find("cutpass"), nullptr);
        }
        // Empties the section between scenes, so a shader left by one cannot be found by the
        // checks of a later one.
        inventory->RemoveSectionElements("shaders");
    }
    // A 255-byte name and type are read whole.
    ASSERT_EQ(Load(Scene({ShaderChunk(std::string(255, 'n'), std::string(255, 't'))})), LOAD_OK);
    // Load cleared the log, so nothing from the loop is left in it. The chunk has no parameters,
    // which makes the creation the only call.
    EXPECT_EQ(Take(), Calls{"Device::NewShader(" + std::string(255, 't') + ",null)"});
    EXPECT_NE(Find(std::string(255, 'n').c_str()), nullptr);
}

}  // namespace
