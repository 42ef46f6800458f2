// Console textures: creation and its refusals, locks and the lock group, palettes, the texture
// object, and the swizzles read back as the processor reads its tiles.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device_test_support.h"
#include "gcTexture.h"
#include "texture_pattern.h"

namespace {

using texture_pattern::Rgba;

// Fixture that owns the textures its tests make. The lock records are counted for the whole
// gcTexture class, not per texture, so a record left in use by one test would use up a place in
// the next; the check after each test catches that where it arises.
class DeviceTextureTest : public DeviceTest {
protected:
    // The releases come before the count, because releasing a locked texture gives its record
    // back; a test stopped early by a failed ASSERT while holding a lock therefore still ends with
    // a count of zero. The base class runs last, once no texture from the list is left.
    void TearDown() override {
        for (gcTexture* t : made) t->Release();
        EXPECT_EQ(gcTexture::LocksInUse(), 0);
        DeviceTest::TearDown();
    }
    // The texture has no levels until the test calls Create on it. The fixture holds the reference
    // and releases it in TearDown, so a test must not release a texture it got here.
    gcTexture* New() {
        auto* t = static_cast<gcTexture*>(device->NewTexture(nullptr));
        made.push_back(t);
        return t;
    }
    std::vector<gcTexture*> made;
};

TEST_F(DeviceTextureTest, CreatePicksTheFormatOrRefuses) {
    const struct {
        int width, height, depth, alpha, mipmaps;
        mddiTextureType type;
        bool ok;
        // In these rows 1 goes with success, 200 with mipmaps on a size that is not a power of
        // two, 201 with a size or mipmap count out of range, and 202 with a type, depth and alpha
        // that have no format.
        int error;
        mddiPixelFormat format;
        uint32_t hardware;
        // This can differ from the depth asked for: the compressed row asks for 32 and reads back
        // 4, the bits a DXT1 texel takes. Refused rows still report a depth.
        int storedDepth;
        // The row 100 wide comes out clamped, while the accepted power-of-two sizes repeat.
        uint32_t wrap;
        // Counted in whole tiles. For 100 x 64 in RGBA8 that is 25 by 16 tiles of 4 x 4 texels at
        // 64 bytes each, 25600 in all. A refused texture reports 0.
        uint32_t bytes;  // of level 0
    } cases[] = {
        {256, 256, 32, 8, 0, TEXTURE_RGB, true, 1, PIXEL_ARGB8888, HOST_GX_TF_RGBA8, 32, HOST_GX_REPEAT,
         262144},
        {100, 64, 32, 0, 0, TEXTURE_RGB, true, 1, PIXEL_ARGB8888, HOST_GX_TF_RGBA8, 32, HOST_GX_CLAMP, 25600},
        {100, 64, 32, 0, 2, TEXTURE_RGB, false, 200, PIXEL_ARGB8888, 0, 32, 0, 0},
        {2048, 16, 32, 0, 0, TEXTURE_RGB, false, 201, PIXEL_ARGB8888, 0, 32, 0, 0},
        {64, 64, 32, 0, 6, TEXTURE_RGB, false, 201, PIXEL_ARGB8888, 0, 32, 0, 0},
        {0, 64, 32, 0, 0, TEXTURE_RGB, false, 201, PIXEL_ARGB8888, 0, 32, 0, 0},
        {64, 64, 32, 0, -1, TEXTURE_RGB, false, 201, PIXEL_ARGB8888, 0, 32, 0, 0},
        {64, 64, 16, 2, 0, TEXTURE_RGB, false, 202, PIXEL_NONE, 0, 16, 0, 0},
        // 16-bit RGB has no hardware format on this console.
        {64, 64, 16, 0, 0, TEXTURE_RGB, false, 202, PIXEL_RGB565, 0, 16, 0, 0},
        {64, 64, 16, 1, 0, TEXTURE_RGB, false, 202, PIXEL_RGB5A1, 0, 16, 0, 0},
        {64, 64, 32, 0, 0, TEXTURE_COMPRESSED, true, 1, PIXEL_DXT1, HOST_GX_TF_CMPR, 4, HOST_GX_REPEAT, 2048},
        {64, 64, 4, 0, 0, TEXTURE_PALETTIZED, true, 1, PIXEL_PAL4, HOST_GX_TF_C4, 4, HOST_GX_REPEAT, 2048},
        {64, 64, 8, 0, 0, TEXTURE_PALETTIZED, true, 1, PIXEL_PAL8, HOST_GX_TF_C8, 8, HOST_GX_REPEAT, 4096},
        {64, 64, 16, 0, 0, TEXTURE_PALETTIZED, false, 202, PIXEL_NONE, 0, 16, 0, 0},
        {64, 64, 8, 8, 0, TEXTURE_LUMINANCE, true, 1, PIXEL_LUMINANCE, HOST_GX_TF_I8, 8, HOST_GX_REPEAT,
         4096},
        {64, 64, 8, 0, 0, TEXTURE_LUMINANCE, true, 1, PIXEL_LUMINANCE, HOST_GX_TF_I8, 8, HOST_GX_REPEAT,
         4096},
        {64, 64, 8, 4, 0, TEXTURE_LUMINANCE, true, 1, PIXEL_LUMINANCE, HOST_GX_TF_IA4, 8, HOST_GX_REPEAT,
         4096},
        {64, 64, 4, 4, 0, TEXTURE_LUMINANCE, true, 1, PIXEL_LUMINANCE, HOST_GX_TF_I4, 4, HOST_GX_REPEAT,
         2048},
        {64, 64, 4, 2, 0, TEXTURE_LUMINANCE, false, 202, PIXEL_NONE, 0, 4, 0, 0},
        {64, 64, 24, 0, 0, TEXTURE_DEPTH, true, 1, PIXEL_DEPTH24, HOST_GX_TF_RGBA8, 24, HOST_GX_REPEAT,
         16384},
        {64, 64, 16, 0, 0, TEXTURE_DEPTH, true, 1, PIXEL_DEPTH16, HOST_GX_TF_IA8, 16, HOST_GX_REPEAT, 8192},
        {64, 64, 8, 0, 0, TEXTURE_DEPTH, true, 1, PIXEL_DEPTH8, HOST_GX_TF_I8, 8, HOST_GX_REPEAT, 4096},
        {64, 64, 32, 0, 0, static_cast<mddiTextureType>(3), false, 202, PIXEL_NONE, 0, 32, 0, 0},
    };
    for (const auto& c : cases) {
        // A fresh texture for each row, so that no error, format or memory from an earlier row can
        // pass for the result of this one.
        gcTexture* t = New();
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " depth " +
                                 std::to_string(c.depth) + " alpha " + std::to_string(c.alpha) + " mipmaps " +
                                 std::to_string(c.mipmaps) + " type " + std::to_string(c.type);
        EXPECT_EQ(t->Create(c.width, c.height, c.depth, c.alpha, c.mipmaps, c.type, TEXTURE_USAGE_DEFAULT),
                  c.ok)
            << what;
        EXPECT_EQ(t->GetLastError(), c.error) << what;
        EXPECT_EQ(t->GetPixelFormat(), c.format) << what;
        EXPECT_EQ(t->GetDepth(), c.storedDepth) << what;
        EXPECT_EQ(t->GetLevelBytes(0), c.bytes) << what;
        // A refused row ends here, so the zeros in its hardware and wrap columns are placeholders
        // that are not compared.
        if (!c.ok) {
            EXPECT_EQ(t->GetLevel(0), nullptr) << what;
            EXPECT_EQ(t->Lock(0, nullptr), nullptr) << what;  // no memory: no lock, no record kept
            EXPECT_EQ(gcTexture::LocksInUse(), 0);
            continue;
        }
        EXPECT_EQ(t->GXTextureFormat(), c.hardware) << what;
        EXPECT_EQ(t->GetWrapMode(), c.wrap) << what;
        EXPECT_EQ(t->GetSwizzleEnable(), c.type != TEXTURE_DEPTH) << what;
        // GX takes texture images at 32-byte boundaries, and cache flushes work on 32-byte lines
        // too.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(t->GetLevel(0)) % 32, 0u) << what;
    }
}

TEST_F(DeviceTextureTest, LevelsFollowOneAnotherInWholeTiles) {
    // 64 x 32 RGBA8 with five levels beyond the first: 8192, 2048, 512, 128 bytes, then 4 x 2 and
    // 2 x 1, each padded to one 64-byte tile.
    gcTexture* t = New();
    ASSERT_TRUE(t->Create(64, 32, 32, 8, 5, TEXTURE_RGB, TEXTURE_USAGE_DEFAULT));
    const uint32_t sizes[] = {8192, 2048, 512, 128, 64, 64};
    // Running sum of the level sizes. Each level must start exactly where the one before it ends,
    // with no gap: level 2 starts at 8192 + 2048 = 10240.
    uint32_t offset = 0;
    for (int level = 0; level <= 5; ++level) {
        EXPECT_EQ(t->GetLevel(level), t->GetLevel(0) + offset) << level;
        EXPECT_EQ(t->GetLevelBytes(level), sizes[level]) << level;
        offset += sizes[level];
    }
    // The last argument counts the first level too, so five mipmaps make 6. The sum is 11008
    // bytes.
    EXPECT_EQ(offset, hostGxGetTexBufferSize(64, 32, HOST_GX_TF_RGBA8, true, 6));
    EXPECT_EQ(t->GetLevel(6), nullptr);
    EXPECT_EQ(t->Lock(6, nullptr), nullptr);
    EXPECT_EQ(t->Lock(-1, nullptr), nullptr);
}

TEST_F(DeviceTextureTest, LocksPresentTheLevelAndThreeAtMost) {
    gcTexture* t = New();
    ASSERT_TRUE(t->Create(64, 32, 32, 8, 3, TEXTURE_RGB, TEXTURE_USAGE_DEFAULT));
    // Level 2 of 64 x 32 is 16 x 8. This lock stays held while the later ones are taken, which is
    // what brings the group to its limit.
    mddiLockInfo* lock = t->Lock(2, nullptr);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->width, 16);
    EXPECT_EQ(lock->height, 8);
    EXPECT_EQ(lock->depth, 32);
    EXPECT_EQ(lock->format, PIXEL_ARGB8888);
    EXPECT_TRUE(lock->native);
    // Bottom row first: the first row written is the level's last.
    EXPECT_EQ(lock->pitch, -64);
    // The pitch is 16 texels of 4 bytes, negated. Writing starts at row 7 of 8, and seven steps of
    // -64 end at the first byte of the level, so rows written upwards stay inside it.
    EXPECT_EQ(lock->bits, t->GetLevel(2) + 64 * 7);
    // The default channel layout.
    EXPECT_EQ(lock->redLeft, 0u);
    EXPECT_EQ(lock->greenLeft, 8u);
    EXPECT_EQ(lock->blueLeft, 24u);
    EXPECT_EQ(lock->alphaLeft, 0u);
    EXPECT_EQ(lock->redRight, 8u);
    EXPECT_EQ(lock->greenRight, 0u);
    EXPECT_EQ(lock->blueRight, 0u);
    EXPECT_EQ(lock->alphaRight, 24u);
    EXPECT_EQ(lock->redMask, 0x0000FF00u);
    EXPECT_EQ(lock->greenMask, 0x00FF0000u);
    EXPECT_EQ(lock->blueMask, 0xFF000000u);
    EXPECT_EQ(lock->alphaMask, 0x000000FFu);

    // No palette memory without a palette; with one, its RGB5A3 entries.
    EXPECT_EQ(lock->palette, nullptr);
    EXPECT_EQ(lock->paletteBytes, 0u);
    gcTexture* u = New();
    ASSERT_TRUE(u->Create(8, 8, 8, 0, 0, TEXTURE_PALETTIZED, TEXTURE_USAGE_DEFAULT));
    texture_pattern::SetPalette(u, 3);
    mddiLockInfo* second = u->Lock(0, nullptr);
    mddiLockInfo* third = t->Lock(0, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    // The lock hands out the very table the palette object points at, not a copy. Its 512 bytes
    // are 256 entries of two bytes.
    EXPECT_EQ(second->palette, hostGxGetTlutObjData(&u->GetTlutObj()));
    EXPECT_EQ(second->paletteBytes, 512u);
    EXPECT_NE(second, lock);
    EXPECT_NE(third, second);
    // The three records are held by levels 2 and 0 of one texture and level 0 of another, so the
    // limit counts locks across textures. The refusal must leave the count at 3.
    EXPECT_EQ(u->Lock(0, nullptr), nullptr);  // a fourth
    EXPECT_EQ(gcTexture::LocksInUse(), 3);
    u->Unlock(0);
    mddiLockInfo* again = u->Lock(0, nullptr);
    EXPECT_EQ(again, second);  // the record given back is taken again
    u->Unlock(0);
    t->Unlock(2);
    t->Unlock(0);
    EXPECT_EQ(gcTexture::LocksInUse(), 0);

    // Depth and compressed levels run top row first; depth ones are not swizzled.
    gcTexture* z = New();
    ASSERT_TRUE(z->Create(16, 16, 24, 0, 0, TEXTURE_DEPTH, TEXTURE_USAGE_DEFAULT));
    mddiLockInfo* zl = z->Lock(0, nullptr);
    ASSERT_NE(zl, nullptr);
    // 16 texels of 3 bytes, and positive, so the lock starts at the first byte of the level.
    EXPECT_EQ(zl->pitch, 48);
    EXPECT_EQ(zl->bits, z->GetLevel(0));
    EXPECT_FALSE(zl->native);
    z->Unlock(0);
    gcTexture* d = New();
    ASSERT_TRUE(d->Create(16, 16, 32, 0, 0, TEXTURE_COMPRESSED, TEXTURE_USAGE_DEFAULT));
    mddiLockInfo* dl = d->Lock(0, nullptr);
    ASSERT_NE(dl, nullptr);
    // A row of blocks 16 texels wide holds four 8-byte blocks, 32 bytes for four rows of texels.
    // The pitch is therefore 8 bytes for each row of texels, not the distance between rows of
    // blocks.
    EXPECT_EQ(dl->pitch, 8);
    EXPECT_EQ(dl->depth, 4);
    EXPECT_EQ(dl->bits, d->GetLevel(0));
    d->Unlock(0);

    // A texture destroyed while locked gives its record back.
    gcTexture* lost = static_cast<gcTexture*>(device->NewTexture(nullptr));
    ASSERT_TRUE(lost->Create(4, 4, 32, 8, 0, TEXTURE_RGB, TEXTURE_USAGE_DEFAULT));
    ASSERT_NE(lost->Lock(0, nullptr), nullptr);
    lost->Release();
    EXPECT_EQ(gcTexture::LocksInUse(), 0);
}

TEST_F(DeviceTextureTest, UnlockFlushesTheLevelAndRebuildsTheObject) {
    gcTexture* t = New();
    ASSERT_TRUE(t->Create(32, 16, 32, 8, 2, TEXTURE_RGB, TEXTURE_USAGE_DEFAULT));
    ASSERT_NE(t->Lock(1, nullptr), nullptr);
    // The log is cleared and the mark set after the lock, so that what is counted below comes from
    // Unlock alone.
    hostOsControlClearCacheLog();
    const int mark = hostGxControlMark();
    t->Unlock(1);
    ASSERT_EQ(hostOsControlCacheOpCount(), 2);
    EXPECT_EQ(hostOsControlCacheOp(0).kind, 'F');
    EXPECT_EQ(hostOsControlCacheOp(0).address, t->GetLevel(1));
    // Level 1 of 32 x 16 is 16 x 8 texels, at 4 bytes each.
    EXPECT_EQ(hostOsControlCacheOp(0).size, 512u);  // the level written, no more
    EXPECT_EQ(hostOsControlCacheOp(1).kind, 'T');
    EXPECT_EQ(OpNames(mark), "hostGxInvalidateTexAll\nhostGxInitTexObj\nhostGxInitTexObjLOD\n");
    // The call at the mark is the texture cache invalidation, so the one after it is the object's
    // initialisation. The object is built on level 0 even though level 1 was unlocked, since the
    // processor finds the further levels from the first.
    HostGxCall init = hostGxControlCall(mark + 1);
    EXPECT_EQ(init.object, &t->GetTexObj());
    EXPECT_EQ(init.memory, t->GetLevel(0));
    // Width, height, format, the two wrap modes and the mipmap flag. The flag is 0 even with two
    // mipmaps; the range of levels is set by the level of detail call that follows.
    const uint32_t args[] = {32, 16, HOST_GX_TF_RGBA8, HOST_GX_REPEAT, HOST_GX_REPEAT, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(init.arg[i].u, args[i]) << i;
    // Without a palette: trilinear, bias -0.5 clamped, edge level of detail, levels 0 to 2.
    const HostGxTexObj& o = t->GetTexObj();
    EXPECT_EQ(o.minFilter, HOST_GX_LIN_MIP_LIN);
    EXPECT_EQ(o.magFilter, HOST_GX_LINEAR);
    EXPECT_EQ(o.minLod, 0.0f);
    EXPECT_EQ(o.maxLod, 2.0f);
    EXPECT_EQ(o.lodBias, -0.5f);
    EXPECT_TRUE(o.biasClamp);
    EXPECT_TRUE(o.edgeLod);
    EXPECT_EQ(o.maxAniso, HOST_GX_ANISO_1);

    // A wrap change rebuilds; the same wrap does not.
    int before = hostGxControlMark();
    // Create gave this power-of-two size the repeat mode, so this sets what is already there and
    // must make no GX call.
    t->SetWrapMode(HOST_GX_REPEAT);
    EXPECT_EQ(hostGxControlCallsSinceMark(), 0);
    t->SetWrapMode(HOST_GX_MIRROR);
    EXPECT_EQ(OpNames(before), "hostGxInitTexObj\nhostGxInitTexObjLOD\n");
    EXPECT_EQ(t->GetTexObj().wrapS, HOST_GX_MIRROR);
    EXPECT_EQ(t->GetTexObj().wrapT, HOST_GX_MIRROR);

    // Palettised with mipmaps: bilinear on the nearest level, no bias, no clamp, no edge LOD.
    gcTexture* p = New();
    ASSERT_TRUE(p->Create(16, 16, 8, 0, 1, TEXTURE_PALETTIZED, TEXTURE_USAGE_DEFAULT));
    // The palette is set before the level is written, so the object looked at below is one built
    // with a palette in place.
    texture_pattern::SetPalette(p, 1);
    ASSERT_TRUE(texture_pattern::Write(p, 0, 2));
    EXPECT_TRUE(p->GetTexObj().palettised);
    EXPECT_EQ(p->GetTexObj().minFilter, HOST_GX_LIN_MIP_NEAR);
    EXPECT_EQ(p->GetTexObj().lodBias, 0.0f);
    EXPECT_FALSE(p->GetTexObj().biasClamp);
    EXPECT_FALSE(p->GetTexObj().edgeLod);
    EXPECT_EQ(p->GetTexObj().maxLod, 1.0f);

    // A depth texture clamps and is not swizzled, and its level is not flushed.
    gcTexture* z = New();
    ASSERT_TRUE(z->Create(8, 8, 8, 0, 0, TEXTURE_DEPTH, TEXTURE_USAGE_DEFAULT));
    ASSERT_NE(z->Lock(0, nullptr), nullptr);
    hostOsControlClearCacheLog();
    before = hostGxControlMark();
    z->Unlock(0);
    EXPECT_EQ(hostOsControlCacheOpCount(), 0);
    // Neither the cache invalidation nor the level of detail call is made here, in contrast to the
    // colour texture above.
    EXPECT_EQ(OpNames(before), "hostGxInitTexObj\n");
    // The clamp is applied in the texture object alone: for a depth texture GetWrapMode still
    // answers repeat, as the rows of the creation table show.
    EXPECT_EQ(z->GetTexObj().wrapS, HOST_GX_CLAMP);
}

TEST_F(DeviceTextureTest, PalettesAreRgb5a3InProcessorMemory) {
    // Alpha 0xFF takes the opaque form: the top bit set and five bits a channel. Red 0xF8 gives
    // 31, green 0x08 gives 1 and blue 0x10 gives 2, so the entry is 0x8000 + 0x7C00 + 0x20 + 2 =
    // 0xFC22.
    EXPECT_EQ(gcTexture::PaletteEntry(0xFFF80810u), 0xFC22);
    // Below alpha 0xE0 the top bit is clear, followed by three bits of alpha and four a channel.
    // Alpha 0x80 gives 4, red 0xF, green 2 and blue 1, hence 0x4F21.
    EXPECT_EQ(gcTexture::PaletteEntry(0x80F02010u), 0x4F21);
    EXPECT_EQ(gcTexture::PaletteEntry(0xE0000000u), 0x8000);  // alpha 0xE0 is opaque
    // The largest alpha that is not opaque: 0xDF keeps its top three bits, 6, and the full
    // channels become 0xFFF.
    EXPECT_EQ(gcTexture::PaletteEntry(0xDFFFFFFFu), 0x6FFF);

    gcTexture* t = New();
    ASSERT_TRUE(t->Create(8, 8, 4, 0, 0, TEXTURE_PALETTIZED, TEXTURE_USAGE_DEFAULT));
    EXPECT_EQ(t->GetNumPaletteEntries(), 0);
    const mddiColour colours[] = {0xFFF80810u, 0x80F02010u, 0x00000000u};
    hostOsControlClearCacheLog();
    int mark = hostGxControlMark();
    t->SetPalette(3, colours);
    EXPECT_EQ(t->GetNumPaletteEntries(), 3);
    mddiColour back[3] = {};
    EXPECT_EQ(t->GetPalette(back), 0);
    const HostGxTlutObj& tlut = t->GetTlutObj();
    ASSERT_NE(tlut.table, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tlut.table) % 32, 0u);
    EXPECT_EQ(tlut.format, HOST_GX_TL_RGB5A3);
    // The entries are read as big-endian bytes, the order the graphics processor uses, so the
    // check does not depend on the byte order of the machine running the test.
    const auto* e = static_cast<const uint8_t*>(tlut.table);
    EXPECT_EQ(ReadBE16(e), 0xFC22);
    EXPECT_EQ(ReadBE16(e + 2), 0x4F21);
    EXPECT_EQ(ReadBE16(e + 4), 0x0000);
    ASSERT_EQ(hostOsControlCacheOpCount(), 1);
    EXPECT_EQ(hostOsControlCacheOp(0).address, tlut.table);
    // Three entries of two bytes: the flush covers the entries set, not the room for a full
    // palette.
    EXPECT_EQ(hostOsControlCacheOp(0).size, 6u);
    // Setting the palette makes the palette object and leaves the texture object alone. That one
    // is built when a level is unlocked, which is why a level is written before the texture is
    // loaded below.
    EXPECT_EQ(OpNames(mark), "hostGxInitTlutObj\n");

    // Loading into unit 1 loads the palette into slot 1 and names it in the texture object.
    ASSERT_TRUE(texture_pattern::Write(t, 0, 5));
    mark = hostGxControlMark();
    t->LoadTexture(HOST_GX_TEXMAP1);
    EXPECT_EQ(OpNames(mark), "hostGxLoadTlut\nhostGxLoadTexObj\n");
    const HostGxState* m = hostGxControlState();
    EXPECT_EQ(m->tlut[1].table, tlut.table);
    EXPECT_EQ(m->tlut[1].entries, 3);
    EXPECT_EQ(m->texMap[1].tlut, 1u);
    EXPECT_TRUE(m->texMap[1].palettised);
    EXPECT_EQ(m->texMap[1].image, t->GetLevel(0));

    // A count below 1 leaves the texture without a palette; one without loads only its object.
    t->SetPalette(0, colours);
    EXPECT_EQ(t->GetNumPaletteEntries(), 0);
    mark = hostGxControlMark();
    t->LoadTexture(HOST_GX_TEXMAP0);
    EXPECT_EQ(OpNames(mark), "hostGxLoadTexObj\n");
}

// Every format, levels from 1 x 1 up, written through the lock and read back from the tiles as
// the processor reads them. Bytes of the block outside the level written stay as they were, so
// a swizzle never writes past its level.
TEST_F(DeviceTextureTest, SwizzledLevelsReadBackAsWritten) {
    struct Size {
        int width, height, mipmaps;
    };
    // Sizes smaller than a tile, of whole tiles, and cutting tiles at the right and bottom edges.
    // Those that are not powers of two have no mipmaps, because Create refuses that pairing.
    const Size sizes[] = {{1, 1, 0},    {2, 2, 0},   {4, 4, 0},   {8, 8, 0},    {64, 32, 5},
                          {1024, 8, 0}, {12, 20, 0}, {100, 6, 0}, {256, 256, 2}};
    for (const texture_pattern::Format& f : texture_pattern::kFormats) {
        for (const Size& size : sizes) {
            gcTexture* t = New();
            const std::string what =
                std::string(f.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height);
            ASSERT_TRUE(t->Create(size.width, size.height, f.depth, f.alphaDepth, size.mipmaps, f.type,
                                  TEXTURE_USAGE_DEFAULT))
                << what;
            ASSERT_EQ(t->GXTextureFormat(), f.hardware);
            // The same 77 is given to Expected below, which needs it to work out the colours an
            // index stands for.
            if (f.type == TEXTURE_PALETTIZED) texture_pattern::SetPalette(t, 77);
            // Size of the whole block with its padding. The mipmap count leaves out the first
            // level, hence the 1 added.
            const uint32_t total =
                hostGxGetTexBufferSize(static_cast<uint16_t>(size.width), static_cast<uint16_t>(size.height),
                                       f.hardware, size.mipmaps > 0, static_cast<uint8_t>(size.mipmaps + 1));
            for (int level = 0; level <= size.mipmaps; ++level) {
                uint8_t* block = t->GetLevel(0);
                // Refilled for each level, which wipes the level written in the pass before; each
                // one is written, searched for strays and read back on its own before the next.
                std::memset(block, 0xA5, total);
                // Changes with the level, so texels fetched from another level do not match by
                // having the same pattern. Level 2 of the 64-wide texture gets 62 + 64 = 126.
                const uint32_t seed = static_cast<uint32_t>(level * 31 + size.width);
                ASSERT_TRUE(texture_pattern::Write(t, level, seed)) << what;
                const size_t start = static_cast<size_t>(t->GetLevel(level) - block);
                const size_t end = start + t->GetLevelBytes(level);
                size_t strays = 0;
                for (size_t i = 0; i < total; ++i)
                    if ((i < start || i >= end) && block[i] != 0xA5) ++strays;
                EXPECT_EQ(strays, 0u) << what << " level " << level;

                const HostGxTexObj& o = t->GetTexObj();
                // Halving stops at 1, so a long narrow texture keeps at least one row or column at
                // its small levels.
                const int w = std::max(1, size.width >> level), h = std::max(1, size.height >> level);
                int wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        uint8_t c[4];
                        ASSERT_TRUE(hostGxControlReadTexel(&o, &t->GetTlutObj(), static_cast<uint32_t>(level),
                                                           static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                                           c));
                        const Rgba got{c[0], c[1], c[2], c[3]};
                        const Rgba want = texture_pattern::Expected(t, level, seed, 77, x, y);
                        // The count goes up for each wrong texel, but only the first three are
                        // described, so a broken swizzle does not flood the output. The total is
                        // checked after the loop.
                        if (got != want && ++wrong <= 3)
                            ADD_FAILURE() << what << " level " << level << " texel " << x << "," << y << ": "
                                          << got << " want " << want;
                    }
                EXPECT_EQ(wrong, 0) << what << " level " << level;
            }
        }
    }
}

// The tiles of a linear level, worked out one unit at a time (a texel; a byte of two texels for
// 4-bit data; a block for DXT1); whatever the level's units do not fill is zero.
std::vector<uint8_t> Tiled(const std::vector<uint8_t>& linear, uint32_t format, int w, int h) {
    // The input must already have the padded size of the tiled level, since the output takes its
    // length. The input rows are packed one after another with no padding between them, and what
    // follows the last row is never read.
    std::vector<uint8_t> out(linear.size(), 0);
    // Bytes of a unit, a tile's size and the level's size in units.
    int unit = 1, tileW = 8, tileH = 4, unitsWide = w, unitsHigh = h;
    // Every tile but the RGBA8 one takes 32 bytes. C4 has 8 rows of 4 bytes, which is 8 x 8
    // texels; CMPR has 2 x 2 blocks of 8 bytes, also 8 x 8 texels. RGBA8 has 4 x 4 texels of 4
    // bytes, 64 in all.
    if (format == HOST_GX_TF_RGBA8)
        unit = 4, tileW = 4;
    else if (format == HOST_GX_TF_C4)
        tileW = 4, tileH = 8, unitsWide = (w + 1) / 2;
    else if (format == HOST_GX_TF_CMPR)
        unit = 8, tileW = 2, tileH = 2, unitsWide = (w + 3) / 4, unitsHigh = (h + 3) / 4;
    // Rounded up, so a partly filled tile counts as a whole one. A 13 x 17 level in C4 is 7 units
    // wide and 17 high, which makes 2 by 3 tiles, 192 bytes.
    const int tilesWide = (unitsWide + tileW - 1) / tileW, tilesHigh = (unitsHigh + tileH - 1) / tileH;
    size_t tile = 0;
    for (int ty = 0; ty < tilesHigh; ++ty)
        for (int tx = 0; tx < tilesWide; ++tx, tile += static_cast<size_t>(tileW) * tileH * unit)
            for (int y = 0; y < tileH; ++y)
                for (int x = 0; x < tileW; ++x) {
                    const int ux = tx * tileW + x, uy = ty * tileH + y;
                    // The units of an edge tile that lie beyond the level are skipped and keep the
                    // zeros the output was filled with.
                    if (ux >= unitsWide || uy >= unitsHigh) continue;
                    const uint8_t* in = &linear[(static_cast<size_t>(uy) * unitsWide + ux) * unit];
                    uint8_t* o = &out[tile];
                    const int i = y * tileW + x;  // the unit's place in its tile
                    switch (format) {
                        case HOST_GX_TF_RGBA8: {
                            // Read as a whole word in the machine's own order. An RGBA8 tile is
                            // stored as two halves of 32 bytes: the word's upper two bytes go to
                            // the first and the lower two to the same place in the second. The
                            // texel at place 5 fills bytes 10, 11, 42 and 43.
                            uint32_t argb;
                            std::memcpy(&argb, in, 4);
                            o[i * 2] = static_cast<uint8_t>(argb >> 24);
                            o[i * 2 + 1] = static_cast<uint8_t>(argb >> 16);
                            o[32 + i * 2] = static_cast<uint8_t>(argb >> 8);
                            o[32 + i * 2 + 1] = static_cast<uint8_t>(argb);
                            break;
                        }
                        case HOST_GX_TF_C4:
                            // GX has the left texel of a pair in the high four bits, the linear
                            // level in the low four, so 0x21 becomes 0x12.
                            o[i] = static_cast<uint8_t>(in[0] << 4 | in[0] >> 4);
                            break;
                        case HOST_GX_TF_CMPR:
                            // The two 16-bit end colours are little-endian in DXT1 and big-endian
                            // on the console, so the bytes of each are exchanged while the colours
                            // keep their order.
                            o[i * 8] = in[1], o[i * 8 + 1] = in[0], o[i * 8 + 2] = in[3],
                                  o[i * 8 + 3] = in[2];
                            // Each of these bytes holds a row of four 2-bit selectors. DXT1 has
                            // the leftmost texel in the lowest bits and the console in the
                            // highest, so the four are reversed: 0x1B, selectors 0 1 2 3 from the
                            // top, becomes 0xE4.
                            for (int k = 4; k < 8; ++k)
                                o[i * 8 + k] = static_cast<uint8_t>((in[k] & 3) << 6 | (in[k] >> 2 & 3) << 4 |
                                                                    (in[k] >> 4 & 3) << 2 | in[k] >> 6);
                            break;
                        // For 8-bit data the byte moves to its place in the tile unchanged.
                        default:
                            o[i] = in[0];
                            break;
                    }
                }
    return out;
}

// Each swizzle gives, byte for byte, the tiles worked out unit by unit, at sizes that cut tiles
// at every kind of right and bottom edge, padding included.
TEST(TextureSwizzles, MatchTilesWorkedOutTexelByTexel) {
    struct Swizzle {
        const char* name;
        // Works in place on the level's memory, given its width and height in texels, also for the
        // 4-bit and DXT1 forms.
        void (*run)(uint8_t*, int, int);
        uint32_t format;
    };
    const Swizzle swizzles[] = {{"32-bit", gcTexture::Swizzle32Bit, HOST_GX_TF_RGBA8},
                                {"8-bit", gcTexture::Swizzle8Bit, HOST_GX_TF_C8},
                                {"4-bit", gcTexture::Swizzle4Bit, HOST_GX_TF_C4},
                                {"DXT1", gcTexture::SwizzleCompressed, HOST_GX_TF_CMPR}};
    const int sizes[][2] = {{1, 1}, {3, 7}, {9, 5}, {13, 17}, {31, 33}, {64, 16}, {1024, 5}, {6, 1023}};
    for (const Swizzle& s : swizzles)
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1];
            std::vector<uint8_t> level(hostGxGetTexBufferSize(static_cast<uint16_t>(w),
                                                              static_cast<uint16_t>(h), s.format, false, 1));
            // The fill covers the padding as well. As the expected tiles have zeros there, a
            // swizzle that left old bytes in the padding would fail.
            for (size_t i = 0; i < level.size(); ++i)
                level[i] = static_cast<uint8_t>(
                    texture_pattern::Hash(static_cast<uint32_t>(w), static_cast<int>(i), h));
            // Worked out before the swizzle runs, because that overwrites its own input.
            const std::vector<uint8_t> want = Tiled(level, s.format, w, h);
            s.run(level.data(), w, h);
            const auto wrong = std::mismatch(level.begin(), level.end(), want.begin());
            EXPECT_TRUE(wrong.first == level.end())
                << s.name << " " << w << "x" << h << ": byte " << (wrong.first - level.begin()) << " of "
                << level.size();
        }
}

// Draws level `level` of the texture one texel a pixel with its top left at (16, 16): a quad of
// the level's size with coordinates 0 to 1, sampled through texture unit 0 with the nearest
// texel of the nearest level, so the triangles' level of detail picks the level.
void DrawLevel(gcTexture* t, int level) {
    hostGxControlSetRasterizer(true);
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    hostGxLoadPosMtxImm(identity, HOST_GX_PNMTX0);
    hostGxSetCurrentMtx(HOST_GX_PNMTX0);
    // Maps x from 0 to 640 onto -1 to 1 and y from 0 to 528 onto 1 to -1. With the identity
    // position matrix, vertex positions are then pixels counted from the top left.
    const float p[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 528, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    hostGxSetProjection(p, HOST_GX_ORTHOGRAPHIC);
    hostGxSetViewport(0, 0, 640, 528, 0, 1);
    hostGxSetScissor(0, 0, 640, 528);
    hostGxSetCullMode(HOST_GX_CULL_NONE);
    // Depth test, alpha test and blending are all put out of action, so the pixel read back is the
    // sampled texel and nothing else.
    hostGxSetZMode(false, HOST_GX_ALWAYS, false);
    hostGxSetColorUpdate(true);
    hostGxSetAlphaUpdate(true);
    hostGxSetAlphaCompare(HOST_GX_ALWAYS, 0, HOST_GX_AOP_OR, HOST_GX_ALWAYS, 0);
    hostGxSetBlendMode(HOST_GX_BM_NONE, HOST_GX_BL_ONE, HOST_GX_BL_ZERO, HOST_GX_LO_COPY);
    hostGxSetNumTexGens(1);
    // A matrix texgen from HOST_GX_TG_TEXCOORD0 reads vertex set 0, as the shaders send it.
    hostGxSetTexCoordGen2(HOST_GX_TEXCOORD0, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEXCOORD0, HOST_GX_IDENTITY, false,
                          HOST_GX_PTIDENTITY);
    hostGxSetNumTevStages(1);
    hostGxSetTevOrder(HOST_GX_TEVSTAGE0, HOST_GX_TEXCOORD0, HOST_GX_TEXMAP0, HOST_GX_COLOR_NULL);
    // With the first three inputs zero, the stage passes on its last input, the texture colour;
    // the alpha inputs below do the same for alpha.
    hostGxSetTevColorIn(HOST_GX_TEVSTAGE0, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO,
                        HOST_GX_CC_TEXC);
    hostGxSetTevColorOp(HOST_GX_TEVSTAGE0, HOST_GX_TEV_ADD, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true,
                        HOST_GX_TEVPREV);
    hostGxSetTevAlphaIn(HOST_GX_TEVSTAGE0, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO,
                        HOST_GX_CA_TEXA);
    hostGxSetTevAlphaOp(HOST_GX_TEVSTAGE0, HOST_GX_TEV_ADD, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true,
                        HOST_GX_TEVPREV);
    // A copy, so that the filter and palette slot set here do not change the texture's own object.
    // That object's linear filtering and level bias would mix neighbouring texels or levels and
    // spoil an exact comparison.
    HostGxTexObj object = t->GetTexObj();
    hostGxInitTexObjLOD(&object, 2 /* nearest texel, nearest level */, HOST_GX_NEAR, 0.0f,
                        static_cast<float>(t->GetNumMipMaps()), 0.0f, false, false, HOST_GX_ANISO_1);
    // This bypasses LoadTexture, so the palette has to be loaded here and its slot named in the
    // copy before the copy itself is loaded.
    if (t->GetNumPaletteEntries() > 0) {
        hostGxLoadTlut(&t->GetTlutObj(), HOST_GX_TLUT0);
        object.tlut = HOST_GX_TLUT0;
    }
    hostGxLoadTexObj(&object, HOST_GX_TEXMAP0);
    hostGxClearVtxDesc();
    hostGxSetVtxDesc(HOST_GX_VA_POS, HOST_GX_DIRECT);
    hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_POS, HOST_GX_POS_XYZ, HOST_GX_F32, 0);
    hostGxSetVtxDesc(HOST_GX_VA_TEX0, HOST_GX_DIRECT);
    hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_TEX0, HOST_GX_TEX_ST, HOST_GX_F32, 0);
    // The quad shrinks with the level while its coordinates still run from 0 to 1. For level 2 of
    // a 256-wide texture it is 64 pixels wide, so a pixel steps over 4 texels of level 0, and the
    // base-2 logarithm of 4 selects level 2.
    const float w = static_cast<float>(std::max(1, t->GetWidth() >> level));
    const float h = static_cast<float>(std::max(1, t->GetHeight() >> level));
    // Two triangles sharing the diagonal. As the corners lie on whole pixels, pixel centres fall
    // on texel centres: the first pixel samples at 0.5 / w, the middle of texel 0.
    const float corners[6][4] = {{16, 16, 0, 0}, {16 + w, 16, 1, 0},     {16 + w, 16 + h, 1, 1},
                                 {16, 16, 0, 0}, {16 + w, 16 + h, 1, 1}, {16, 16 + h, 0, 1}};
    hostGxBegin(HOST_GX_TRIANGLES, HOST_GX_VTXFMT0, 6);
    // The values must follow the vertex description set above: three floats of position, then two
    // of texture coordinate, for exactly the six vertices announced to hostGxBegin.
    for (const auto& c : corners) {
        hostGxWriteF32(c[0]);
        hostGxWriteF32(c[1]);
        hostGxWriteF32(0.0f);
        hostGxWriteF32(c[2]);
        hostGxWriteF32(c[3]);
    }
}

// The round trip through the rasteriser: every format and level size written through the lock
// and sampled at texel centres gives the pattern back.
TEST_F(DeviceTextureTest, SwizzledLevelsSampleBackAtTexelCentres) {
    struct Size {
        int width, height, mipmaps;
    };
    // The largest quad, 512 pixels wide, still fits the 640 x 528 viewport when drawn at (16, 16).
    // The 256 x 128 texture goes down to 8 x 4 at level 5.
    const Size sizes[] = {{1, 1, 0},         {2, 2, 0},   {4, 4, 0},   {8, 8, 0},
                          {256, 128, 7 - 2}, {512, 8, 0}, {100, 12, 0}};
    for (const texture_pattern::Format& f : texture_pattern::kFormats) {
        for (const Size& size : sizes) {
            gcTexture* t = New();
            const std::string what =
                std::string(f.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height);
            ASSERT_TRUE(t->Create(size.width, size.height, f.depth, f.alphaDepth, size.mipmaps, f.type,
                                  TEXTURE_USAGE_DEFAULT))
                << what;
            if (f.type == TEXTURE_PALETTIZED) texture_pattern::SetPalette(t, 9);
            // The levels are filled before the first is drawn, each with its own seed from 100 up,
            // so sampling the wrong level gives the wrong pattern rather than an unwritten one.
            for (int level = 0; level <= size.mipmaps; ++level)
                ASSERT_TRUE(texture_pattern::Write(t, level, static_cast<uint32_t>(level + 100)));
            for (int level = 0; level <= size.mipmaps; ++level) {
                DrawLevel(t, level);
                const int w = std::max(1, size.width >> level), h = std::max(1, size.height >> level);
                std::vector<uint8_t> efb(static_cast<size_t>(w) * h * 4);
                // Starts at the quad's top left corner, so pixel (x, y) of what is read is texel
                // (x, y) of the level.
                ASSERT_TRUE(hostGxControlReadEfb(16, 16, static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                                 efb.data()));
                int wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const uint8_t* c = &efb[(static_cast<size_t>(y) * w + x) * 4];
                        const Rgba got{c[0], c[1], c[2], c[3]};
                        const Rgba want =
                            texture_pattern::Expected(t, level, static_cast<uint32_t>(level + 100), 9, x, y);
                        if (got != want && ++wrong <= 3)
                            ADD_FAILURE() << what << " level " << level << " texel " << x << "," << y << ": "
                                          << got << " want " << want;
                    }
                EXPECT_EQ(wrong, 0) << what << " level " << level;
            }
        }
    }
}

TEST_F(DeviceTextureTest, TheReaderStaysInsideTheTextureObject) {
    gcTexture* t = New();
    ASSERT_TRUE(t->Create(8, 4, 32, 8, 2, TEXTURE_RGB, TEXTURE_USAGE_DEFAULT));
    // Writing through the lock also builds the texture object the reader works from. Only level 0
    // gets a pattern, as the checks below look at whether a read is accepted and not at its
    // colour.
    ASSERT_TRUE(texture_pattern::Write(t, 0, 1));
    uint8_t c[4];
    const HostGxTexObj& o = t->GetTexObj();
    // An RGBA8 texture has no palette, so the reader is given none. Level 2 of 8 x 4 is 2 x 1, and
    // x = 1 is its last texel.
    EXPECT_TRUE(hostGxControlReadTexel(&o, nullptr, 2, 1, 0, c));   // 2 x 1
    EXPECT_FALSE(hostGxControlReadTexel(&o, nullptr, 2, 2, 0, c));  // outside the level
    EXPECT_FALSE(hostGxControlReadTexel(&o, nullptr, 3, 0, 0, c));  // past maxLod
    EXPECT_FALSE(hostGxControlReadTexel(nullptr, nullptr, 0, 0, 0, c));
}

}  // namespace
