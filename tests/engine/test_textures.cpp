// Textures from texture chunks of both generations on the console device: images per mipmap
// level, embedded and named files, the kind that comes first, sky textures copied into audio RAM,
// the console shader's mode checks, faulty chunks, and a whole scene loaded on the load thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SimpleShader.h"
#include "ar.h"
#include "ar_control.h"
#include "device/texture_pattern.h"
#include "gcTexture.h"
#include "gx_control.h"
#include "image_factory_test.h"
#include "image_test_support.h"
#include "image_writer.h"
#include "orvFileSystem.h"
#include "orvMemorySpace.h"
#include "shader_scenes.h"
#include "tImageFactory.h"
#include "tShader.h"
#include "tTexture.h"
#include "tTextureLoader.h"

namespace {

using namespace image_test;
using namespace zvtools;
using texture_pattern::Rgba;

// Gives null both for a null texture and for one whose device texture is not a gcTexture, so the
// result of Found can be passed straight in and a single null check covers a failed lookup as
// well.
gcTexture* Console(tTexture* texture) {
    return texture ? dynamic_cast<gcTexture*>(texture->GetTexture()) : nullptr;
}

// Texels of a level that differ from the picture (top row first, w x h, opaque colours): texel
// row 0 is the picture's last row.
int WrongTexels(tTexture* texture, int level, const std::vector<uint32_t>& picture, int w, int h) {
    gcTexture* device = Console(texture);
    // A missing device texture counts as every texel wrong, so an 8 x 8 comparison gives 64 and
    // the caller's check against 0 fails instead of dereferencing null.
    if (!device) return w * h;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Flips the row: with w = h = 8, texel row 0 starts at picture index 56, the last row,
            // and texel row 7 starts at index 0.
            const uint32_t c = picture[size_t((h - 1 - y) * w + x)];
            uint8_t got[4] = {};
            hostGxControlReadTexel(&device->GetTexObj(), &device->GetTlutObj(), uint32_t(level), uint32_t(x),
                                   uint32_t(y), got);
            // The packed colour holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7,
            // so 0x102030 expects 16, 32, 48. Its top byte is ignored and alpha is expected as
            // 255, which also makes a texel left at the zeros of got count as wrong.
            wrong += Rgba{got[0], got[1], got[2], got[3]} !=
                     Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0xFF};
        }
    return wrong;
}

// The number of levels sets both the stated mipmap count and the images supplied. Tests that need
// the two to disagree overwrite mipmaps afterwards. Level n is drawn from seed + n, which is why
// the checks below compare level 1 with the next seed.
TextureFields Texture(const std::string& name, int side, int levels, uint32_t seed) {
    TextureFields t;
    t.name = name;
    t.mipmaps = uint32_t(levels);
    t.images = MipmapPngs(side, levels, seed);
    return t;
}

// Takes the chunks by value so that they can be moved into the root, in the order given. That
// order matters to the callers, since shaders are listed after the textures they name.
SceneChunk Scene(std::vector<SceneChunk> chunks) {
    SceneChunk root;
    for (SceneChunk& c : chunks) root.Add(std::move(c));
    return root;
}

class TextureLoadTest : public ImageFactoryTest {
protected:
    void SetUp() override {
        ImageFactoryTest::SetUp();
        // Cleared after the base set-up, so that TakeLog returns only text written during the test
        // itself.
        g_debugText.clear();
    }
    void TearDown() override {
        // The address is a global and outlives the fixture. Zeroing it keeps one test's audio RAM
        // buffer address from being seen by the next.
        g_pTextureAramAddress = 0;
        ImageFactoryTest::TearDown();
    }

    tLoadStatus Load(const SceneChunk& root) {
        return LoadIntoSection(Named(WriteScene(root), "textures.m3d"));
    }
    static std::string TakeLog() {
        std::string text;
        // The swap empties the global, so each call returns the text since the previous one. A
        // test that searches for two strings must keep the returned copy, because a second call
        // would find nothing.
        text.swap(g_debugText);
        return text;
    }
};

TEST_F(TextureLoadTest, MipmapCountsGiveTheHintAndTheImagesRead) {
    // A count of 0 or 1 reads one image and gives hint 0, even with two images in the chunk. A
    // count of 3 gives hint 2. In the last case the hint stays 2 although only levels 0 and 1 have
    // an image, so only those two are compared.
    struct Case {
        uint32_t count;
        int images;       // image sub-chunks in the chunk
        int mipmaps;      // the device texture's
        int levelsRight;  // levels decoded from their image
    } cases[] = {{0, 2, 0, 1}, {1, 2, 0, 1}, {3, 3, 2, 3}, {3, 2, 2, 2}};
    int index = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE("count " + std::to_string(k.count) + ", images " + std::to_string(k.images));
        const std::string name = "mip" + std::to_string(index++);
        TextureFields t = Texture(name, 16, k.images, 10);
        // Replaces the count that Texture set from the number of images, so that the two can
        // differ.
        t.mipmaps = k.count;
        t.priority = 3;
        // The same fields go into a chunk of each generation. The copy gets a name of its own so
        // that both results can be looked up and held to the same expectations.
        ASSERT_EQ(Load(Scene({TextureChunk(t), TextureChunkV13([&] {
                                  TextureFields old = t;
                                  old.name += "old";
                                  return old;
                              }())})),
                  LOAD_OK);
        for (const std::string& loaded : {name, name + "old"}) {
            tTexture* texture = Found<tTexture>(loaded.c_str());
            ASSERT_NE(Console(texture), nullptr) << loaded;
            EXPECT_EQ(texture->GetTexture()->GetNumMipMaps(), k.mipmaps) << loaded;
            for (int level = 0; level < k.levelsRight; ++level) {
                // Sides go 16, 8, 4 for levels 0 to 2, compared with patterns of seeds 10, 11 and
                // 12.
                const int side = 16 >> level;
                EXPECT_EQ(WrongTexels(texture, level, PatternPixels(side, side, 10 + uint32_t(level), true),
                                      side, side),
                          0)
                    << loaded << " level " << level;
            }
        }
    }
    EXPECT_EQ(gcTexture::LocksInUse(), 0);
    // Surplus images and missing ones both load without a message.
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(TextureLoadTest, FilesOnTheDiscDecodeByTheirExtensionAndEmbeddedDataByTheFormat) {
    const std::string png = PatternPng(8, 8, 20);
    // The path on the disc and the one in the image chunk must be the same string, backslash
    // included, for the texture to be found.
    dvd->AddFile("textures\\pattern.png", std::vector<uint8_t>(png.begin(), png.end()));
    TextureImage named;
    named.file = "textures\\pattern.png";
    named.format = kFormatTga;  // not used for a file name
    TextureFields onDisc;
    onDisc.name = "ondisc";
    onDisc.images = {named};
    TextureFields onDiscOld = onDisc;
    onDiscOld.name = "ondiscold";
    // Embedded data is decoded by the format field: PNG bytes stated as TGA give nothing.
    TextureFields wrongFormat = Texture("wrongformat", 8, 1, 20);
    wrongFormat.images[0].format = kFormatTga;
    // The load still succeeds although one texture cannot be decoded: that texture is left out,
    // and the one after it in the scene is loaded as usual.
    ASSERT_EQ(Load(Scene({TextureChunk(onDisc), TextureChunkV13(onDiscOld), TextureChunk(wrongFormat),
                          TextureChunk(Texture("embedded", 8, 1, 20))})),
              LOAD_OK);
    for (const char* name : {"ondisc", "ondiscold", "embedded"}) {
        ASSERT_NE(Found<tTexture>(name), nullptr) << name;
        EXPECT_EQ(WrongTexels(Found<tTexture>(name), 0, PatternPixels(8, 8, 20, true), 8, 8), 0) << name;
    }
    EXPECT_EQ(Found<tTexture>("wrongformat"), nullptr);
}

TEST_F(TextureLoadTest, ImagesAndVolumesTogetherUseTheKindThatComesFirst) {
    // Image first: the volume after it is skipped, the next image is level 1.
    TextureFields imageFirst = Texture("imagefirst", 8, 2, 30);
    // The generated images are dropped but the count of 2 stays, so the chunk starts with its
    // header alone and the image and volume sub-chunks can be added by hand in the order under
    // test.
    imageFirst.images.clear();
    SceneChunk a = TextureChunk(imageFirst);
    const std::vector<TextureImage> levels = MipmapPngs(8, 2, 30);
    a.Add(TextureImageChunk(levels[0]));
    // Seed 40 differs from the 30 and 31 of the images, so a volume taken as level 1 would show as
    // wrong texels.
    a.Add(TextureVolumeChunk(MipmapPngs(8, 1, 40)));
    a.Add(TextureImageChunk(levels[1]));
    // Volume first: its first image is the texture; images after it are skipped.
    TextureFields volumeFirst = Texture("volumefirst", 8, 1, 40);
    volumeFirst.images.clear();
    // A count of 2 leaves room for a second level, so the image after the volume is not passed
    // over merely because the count was already met.
    volumeFirst.mipmaps = 2;
    SceneChunk b = TextureChunk(volumeFirst);
    b.Add(TextureVolumeChunk(MipmapPngs(8, 1, 40)));
    b.Add(TextureImageChunk(MipmapPngs(8, 1, 50)[0]));
    ASSERT_EQ(Load(Scene({std::move(a), std::move(b)})), LOAD_OK);
    tTexture* first = Found<tTexture>("imagefirst");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WrongTexels(first, 0, PatternPixels(8, 8, 30, true), 8, 8), 0);
    EXPECT_EQ(WrongTexels(first, 1, PatternPixels(4, 4, 31, true), 4, 4), 0);
    tTexture* second = Found<tTexture>("volumefirst");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(WrongTexels(second, 0, PatternPixels(8, 8, 40, true), 8, 8), 0);
}

TEST_F(TextureLoadTest, AFirstLevelTheDeviceRefusesKeepsNoTexture) {
    // Sides that are not powers of two cannot have mipmaps: the device refuses the first level,
    // and nothing is stored of either generation.
    TextureFields odd;
    odd.name = "odd";
    odd.mipmaps = 2;
    odd.images = {TextureImage{}};
    // 12 is the side that is not a power of two. With the count of 2 above, the texture asks for a
    // mipmap level and so meets the device's refusal.
    odd.images[0].data = PatternPng(12, 8, 60);
    TextureFields oddOld = odd;
    oddOld.name = "oddold";
    ASSERT_EQ(Load(Scene({TextureChunk(odd), TextureChunkV13(oddOld)})), LOAD_OK);
    EXPECT_EQ(Found<tTexture>("odd"), nullptr);
    EXPECT_EQ(Found<tTexture>("oddold"), nullptr);
    EXPECT_NE(TakeLog().find("not powers of two"), std::string::npos);
    // The refusal comes while the texture is being built, so this checks that no lock is left held
    // on that path.
    EXPECT_EQ(gcTexture::LocksInUse(), 0);
}

// Sky textures: a 256 x 256 32-bit picture locks with pitch 1,024 and height 256 (262,144 bytes).
class SkyTest : public TextureLoadTest {
protected:
    // Slot n starts n * kSlot bytes into the buffer: slot 3 at 786,432 and slot 32 at 8,388,608,
    // which is exactly 8 MiB.
    static constexpr uint32_t kSlot = 262144;

    void SetUp() override {
        TextureLoadTest::SetUp();
        // Audio RAM state is reset first, then the queue and the RAM are initialised, and only
        // then is the buffer allocated and filled.
        hostArControlReset();
        hostArqSetChunkSize(4096);
        hostArqInit();
        hostArInit(20);
        void* buffer = orvMemoryGetAramAllocator()->GetMemory(tTextureLoader::SKY_BUFFER_BYTES);
        ASSERT_NE(buffer, nullptr);
        // The allocator's pointer stands for an audio RAM address and is not to be dereferenced.
        // It goes through uintptr_t because a pointer wider than 32 bits cannot be cast directly
        // to uint32_t.
        g_pTextureAramAddress = uint32_t(reinterpret_cast<uintptr_t>(buffer));
        // The buffer starts as a pattern, so a slot copied shows.
        std::vector<uint8_t> fill(tTextureLoader::SKY_BUFFER_BYTES, 0xA5);
        ASSERT_TRUE(hostArControlWrite(g_pTextureAramAddress, fill.data(), uint32_t(fill.size())));
        // One picture serves each Sky chunk, so the same decoded bytes are expected in whichever
        // slot is written.
        sky = PatternPng(256, 256, 70);
    }
    void TearDown() override {
        hostArControlReset();
        TextureLoadTest::TearDown();
    }

    // The chunk is an ordinary texture chunk. Only its name, with the slot number after the
    // prefix, makes the loader copy it to audio RAM.
    SceneChunk Sky(const std::string& name) {
        TextureFields t;
        t.name = name;
        t.images = {TextureImage{}};
        t.images[0].data = sky;
        return TextureChunk(t);
    }
    // The level-0 memory of the picture decoded as an ordinary texture.
    std::vector<uint8_t> Decoded() {
        // Goes to the factory directly instead of through a texture chunk, so making the reference
        // writes nothing to the sky buffer.
        tImageFactory factory;
        MemoryFile file(sky);
        tTexture* texture =
            factory.ParseAsTexture(file.get(), "reference", int(sky.size()), tImageHandler::FORMAT_PNG);
        EXPECT_NE(Console(texture), nullptr);
        // The expectation above records a failure but does not stop, and ASSERT macros cannot be
        // used in a function that returns a value. The empty result then fails the caller's
        // comparison.
        if (!Console(texture)) return {};
        // The reference is held while level 0 is copied into the vector, so the returned bytes do
        // not depend on the texture's lifetime.
        texture->AddRef();
        std::vector<uint8_t> bytes(Console(texture)->GetLevel(0),
                                   Console(texture)->GetLevel(0) + Console(texture)->GetLevelBytes(0));
        texture->Release();
        return bytes;
    }
    // The offset is in bytes from the start of the buffer, not a slot number. A failed read is
    // reported as a test failure and the bytes stay zero.
    std::vector<uint8_t> Slot(uint64_t offset, uint32_t bytes = kSlot) {
        std::vector<uint8_t> out(bytes);
        EXPECT_TRUE(hostArControlRead(g_pTextureAramAddress + uint32_t(offset), out.data(), bytes));
        return out;
    }
    bool Untouched(uint64_t offset, uint32_t bytes = kSlot) {
        const std::vector<uint8_t> s = Slot(offset, bytes);
        return std::all_of(s.begin(), s.end(), [](uint8_t b) { return b == 0xA5; });
    }

    std::string sky;
};

TEST_F(SkyTest, SlotsAreCopiedAtTheirOffsetAndOnlySlotsZeroAndOneAreStored) {
    const std::vector<uint8_t> decoded = Decoded();
    ASSERT_EQ(decoded.size(), kSlot);
    for (uint32_t latency : {1u, 5u}) {
        SCOPED_TRACE("latency " + std::to_string(latency));
        hostArControlSetLatency(latency);
        // The counter is not cleared between the passes, so the three new transfers are checked as
        // a difference.
        const int completed = hostArControlCompletedTransfers();
        ASSERT_EQ(Load(Scene({Sky("ARAMSky.bmp.3"), Sky("ARAMSky.bmp.1"), Sky("ARAMSky.bmp.0")})), LOAD_OK);
        EXPECT_EQ(hostArControlCompletedTransfers(), completed + 3);
        // Load must not return while a copy is still under way, whatever the latency, since the
        // slots are read straight after it.
        EXPECT_EQ(hostArControlPendingTransfers(), 0);
        EXPECT_EQ(Slot(786432), decoded);
        EXPECT_EQ(Slot(262144), decoded);
        EXPECT_EQ(Slot(0), decoded);
        // Slot 2 lies between two slots that were written, so a copy running past the end of slot
        // 1 or starting before slot 3 would show here.
        EXPECT_TRUE(Untouched(524288));
        EXPECT_EQ(Found<tTexture>("ARAMSky.bmp.3"), nullptr);
        for (const char* stored : {"ARAMSky.bmp.1", "ARAMSky.bmp.0"}) {
            ASSERT_NE(Console(Found<tTexture>(stored)), nullptr) << stored;
            // Left unswizzled, as the copy was taken.
            EXPECT_FALSE(Console(Found<tTexture>(stored))->GetSwizzleEnable()) << stored;
        }
        EXPECT_EQ(gcTexture::LocksInUse(), 0);
        EXPECT_EQ(TakeLog(), "");
        // The stored textures are removed and the four slots refilled with the pattern, so the
        // pass with the longer latency cannot succeed on results of the first.
        inventory->RemoveSectionElements("images");
        std::vector<uint8_t> fill(kSlot * 4, 0xA5);
        hostArControlWrite(g_pTextureAramAddress, fill.data(), uint32_t(fill.size()));
    }
    // "4x" is read as 4, as atoi reads it.
    ASSERT_EQ(Load(Scene({Sky("ARAMSky.bmp.4x")})), LOAD_OK);
    // Slot 4 starts at 1,048,576, just past the refilled part, and still held the pattern from
    // SetUp. Being above slot 1, it is copied but not stored.
    EXPECT_EQ(Slot(4 * kSlot), decoded);
    EXPECT_EQ(Found<tTexture>("ARAMSky.bmp.4x"), nullptr);
}

TEST_F(SkyTest, NamesOutsideTheBufferOrARefusedTransferCopyNothingAndStayOrdinaryTextures) {
    // Read before the first load and compared at the end, so one check covers all the loads of
    // this test.
    const int completed = hostArControlCompletedTransfers();
    // A near miss of the prefix is an ordinary texture, without a word.
    ASSERT_EQ(Load(Scene({Sky("ARAMSky.bmpX3")})), LOAD_OK);
    ASSERT_NE(Console(Found<tTexture>("ARAMSky.bmpX3")), nullptr);
    // Swizzling left on marks the ordinary path, as a texture copied to a slot is stored with it
    // off.
    EXPECT_TRUE(Console(Found<tTexture>("ARAMSky.bmpX3"))->GetSwizzleEnable());
    EXPECT_EQ(TakeLog(), "");
    // Slot 32 would end past 8 MiB; the others do not fit an int or are negative.
    for (const char* name : {"ARAMSky.bmp.-1", "ARAMSky.bmp.32", "ARAMSky.bmp.99999999999"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Load(Scene({Sky(name)})), LOAD_OK);
        tTexture* texture = Found<tTexture>(name);
        ASSERT_NE(Console(texture), nullptr);
        EXPECT_TRUE(Console(texture)->GetSwizzleEnable());
        const std::string log = TakeLog();
        EXPECT_NE(log.find("outside the sky buffer"), std::string::npos) << log;
        EXPECT_NE(log.find(name), std::string::npos) << log;
    }
    // A buffer address at the end of audio RAM: the queue refuses the range.
    g_pTextureAramAddress = HOST_AR_SIZE - 4096;
    // Slot 2 is a valid name, so the check against the sky buffer passes. Its start, 524,288 bytes
    // after this address, lies 520,192 bytes past the end of audio RAM, so it is the queue that
    // refuses.
    ASSERT_EQ(Load(Scene({Sky("ARAMSky.bmp.2")})), LOAD_OK);
    ASSERT_NE(Console(Found<tTexture>("ARAMSky.bmp.2")), nullptr);
    EXPECT_TRUE(Console(Found<tTexture>("ARAMSky.bmp.2"))->GetSwizzleEnable());
    EXPECT_NE(TakeLog().find("sky transfer refused"), std::string::npos);
    EXPECT_EQ(hostArControlCompletedTransfers(), completed);
    EXPECT_EQ(gcTexture::LocksInUse(), 0);
}

TEST_F(TextureLoadTest, ConsoleShadersTakeTheLastBlendModeAndKeepItOnAValueOutsideTheTable) {
    // For "last", 3 is replaced by 1. For "kept", 7 is refused with a warning and the 2 set before
    // it stays.
    ASSERT_EQ(Load(Scene({ShaderChunk("last", "simple", {ShaderInt("BLMD", 3), ShaderInt("BLMD", 1)}),
                          ShaderChunk("kept", "simple", {ShaderInt("BLMD", 2), ShaderInt("BLMD", 7)})})),
              LOAD_OK);
    auto blend = [this](const char* name) {
        tShader* shader = Found<tShader>(name);
        auto* simple = shader ? dynamic_cast<SimpleShader*>(shader->GetShader()) : nullptr;
        // A missing shader or one of another type gives -1, which matches none of the expected
        // modes.
        return simple ? simple->GetBlendMode() : -1;
    };
    EXPECT_EQ(blend("last"), 1);
    EXPECT_EQ(blend("kept"), 2);
    const std::string log = TakeLog();
    EXPECT_NE(log.find("out of range"), std::string::npos) << log;
    // The first and last match are at the same place only if the text occurs once. The check above
    // is needed too, since with no match both searches give npos and would be equal.
    EXPECT_EQ(log.find("out of range"), log.rfind("out of range")) << log;  // one warning
}

TEST_F(TextureLoadTest, FaultyChunksLoadErrorOrSkipAPartWithoutAFault) {
    for (const NamedScene& scene : ShaderScenes()) {
        SCOPED_TRACE(scene.name);
        const tLoadStatus status = Load(scene.root);
        // Either status will do for these scenes. What is checked is that the load returns and
        // leaves no texture locked.
        EXPECT_TRUE(status == LOAD_OK || status == LOAD_ERROR);
        EXPECT_EQ(gcTexture::LocksInUse(), 0);
        inventory->RemoveSectionElements("images");
    }
    // Drops the messages of the scenes above, so the search below sees only those of its own load.
    TakeLog();
    // An embedded size past the chunk refuses that image, in both generations.
    TextureFields past = Texture("past", 8, 1, 80);
    // States 100 bytes more than the chunk carries for the image.
    past.images[0].size = int64_t(past.images[0].data.size()) + 100;
    TextureFields pastOld = past;
    pastOld.name = "pastold";
    ASSERT_EQ(Load(Scene({TextureChunk(past), TextureChunkV13(pastOld)})), LOAD_OK);
    EXPECT_EQ(Found<tTexture>("past"), nullptr);
    EXPECT_EQ(Found<tTexture>("pastold"), nullptr);
    EXPECT_NE(TakeLog().find("larger than its chunk"), std::string::npos);
    // Counts above the images present read what is there; a 255-byte name is kept whole.
    TextureFields many = Texture(std::string(255, 'm'), 8, 2, 81);
    // A count of 6 gives hint 5 although only two images follow. Level 1 is then compared with
    // seed 82, one above the seed of level 0.
    many.mipmaps = 6;
    ASSERT_EQ(Load(Scene({TextureChunk(many)})), LOAD_OK);
    tTexture* texture = Found<tTexture>(std::string(255, 'm').c_str());
    ASSERT_NE(Console(texture), nullptr);
    EXPECT_EQ(texture->GetTexture()->GetNumMipMaps(), 5);
    EXPECT_EQ(WrongTexels(texture, 1, PatternPixels(4, 4, 82, true), 4, 4), 0);
    // A chunk cut inside its header: nothing is kept.
    SceneChunk cut(kTextureChunk);
    // The header ends after the name and two numbers. Unlike an image that cannot be used, which
    // leaves the load at LOAD_OK, this makes the whole load report an error.
    cut.String("cut").U32(0).U32(0);
    EXPECT_EQ(Load(Scene({std::move(cut)})), LOAD_ERROR);
    EXPECT_EQ(Found<tTexture>("cut"), nullptr);
}

// The game's loop while a request loads on the load thread.
struct Completion final : tLoadManager::AsyncDone {
    void Done(tLoadStatus s, unsigned int, void*) override {
        status = s;
        // A count instead of a flag, so the test can also tell a second call from a single one.
        ++calls;
    }
    // Starts as an error, so a status that Done never set cannot pass for a success.
    tLoadStatus status = LOAD_ERROR;
    int calls = 0;
};

TEST_F(SkyTest, AWholeSceneLoadsOnTheLoadThreadWithItsShadersOnTheirTextures) {
    // Makes the sky transfer take more than one step, so that the load thread has to wait for it
    // while the loop below runs.
    hostArControlSetLatency(3);
    SceneChunk root =
        Scene({TextureChunk(Texture("stone", 16, 3, 90)), TextureChunkV13(Texture("old", 8, 2, 91)),
               Sky("ARAMSky.bmp.1"),
               ShaderChunk("lit", "simple", {ShaderTexture("TEX", "stone"), ShaderInt("BLMD", 1)}),
               ShaderChunk("worn", "simple", {ShaderTexture("TEX", "old")}),
               ShaderChunk("bare", "simple", {ShaderTexture("TEX", "nosuchtexture")})});
    MaterialPass pass;
    pass.texture = "stone";
    root.Add(MaterialChunk("material", {pass}));
    // The request names its section, which is added here because this test does not go through
    // Load.
    inventory->AddSection("images");
    // Handed to the load manager by address, so it has to live until Done has been called.
    Completion done;
    const unsigned int handle = context->GetLoadManager()->AsyncLoad(Named(WriteScene(root), "scene.m3d"),
                                                                     "images", &done, nullptr, 0);
    ASSERT_NE(handle, 0u);
    // The limit of 2,000 frames turns a load that never completes into a failed check below
    // instead of an endless loop.
    for (int frame = 0; frame < 2000 && !done.calls; ++frame) {
        context->BeginFrame();
        // File service and platform tasks run nine times a frame, between BeginFrame and EndFrame,
        // to move the load along.
        for (int i = 0; i < 9; ++i) {
            orvFileService();
            platform->CycleTasks();
        }
        context->EndFrame(false);
    }
    ASSERT_EQ(done.calls, 1);
    EXPECT_EQ(done.status, LOAD_OK);
    const std::vector<uint8_t> decoded = Decoded();
    EXPECT_EQ(Slot(kSlot), decoded);
    ASSERT_NE(Console(Found<tTexture>("ARAMSky.bmp.1")), nullptr);
    EXPECT_EQ(Found<tTexture>("stone")->GetTexture()->GetNumMipMaps(), 2);
    EXPECT_EQ(Found<tTexture>("old")->GetTexture()->GetNumMipMaps(), 1);
    // A shader naming a texture that does not exist is still loaded, with no texture set. The
    // material chunk also ends up as a SimpleShader, with the texture of its pass.
    struct Expect {
        const char* shader;
        const char* texture;
    } expects[] = {{"lit", "stone"}, {"worn", "old"}, {"bare", nullptr}, {"material", "stone"}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.shader);
        tShader* shader = Found<tShader>(e.shader);
        ASSERT_NE(shader, nullptr);
        auto* simple = dynamic_cast<SimpleShader*>(shader->GetShader());
        ASSERT_NE(simple, nullptr);
        // Compares pointers, not texels: the shader must use the very device texture held in the
        // inventory, not a copy.
        EXPECT_EQ(simple->GetTexture(), e.texture ? Console(Found<tTexture>(e.texture)) : nullptr);
    }
    EXPECT_EQ(gcTexture::LocksInUse(), 0);
}

}  // namespace
