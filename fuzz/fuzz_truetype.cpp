// Fuzz target: the input as a ".ttf" file in memory, loaded through the TrueType file handler, so
// FreeType parses it over the engine's stream and memory record. A face that opens must report a
// line height of at least its 12 pixels; a few glyphs are then loaded from it (FreeType reads the
// face lazily through the stream). A load that fails must say why in the debug log; nothing may
// crash, hang or read outside its buffers, and every FreeType block must be back once the typeface
// is released. Seeded with the TrueType writer's fonts (zvttf seeds).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "orvDebug.h"
#include "tDebug.h"
#include "tFile.h"
#include "tTypeFace.h"

namespace {

int s_Warnings = 0;

// Keeps the one entity stored.
class OneEntity final : public tEntityStore {
public:
    tEntity* Find(tSafeEntityCasterBase& caster, uint64_t uid) override {
        return kept && kept->GetUID() == uid ? caster.safe_cast(kept) : nullptr;
    }
    void Store(tEntity* entity) override {
        if (entity) entity->AddRef();
        Drop();
        kept = entity;
    }
    void Drop() {
        if (kept) kept->Release();
        kept = nullptr;
    }
    tEntity* kept = nullptr;
};

struct Quiet {
    Quiet() {
        g_pDebugHandler = [](const char*) {};
        for (auto& severity : tDebug::debugHandlers)
            for (tDebug::Handler& handler : severity) handler = nullptr;
        tDebug::debugHandlers[tDebug::DEBUG_WARNING][1] = [](const char*) { ++s_Warnings; };
        store.AddRef();
    }
    OneEntity store;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static Quiet quiet;
    const long live = m3d::FreeTypeLiveBlocks();
    auto* bytes = new unsigned char[size ? size : 1];
    if (size) std::memcpy(bytes, data, size);
    tFile* file = new tFileMem(bytes, static_cast<unsigned int>(size), true);
    file->AddRef();
    file->SetFilename("fuzz.ttf");
    s_Warnings = 0;
    tTypeFaceHandler handler;
    handler.AddRef();
    const tLoadStatus status = handler.Load(file, &quiet.store);
    if (status == LOAD_OK) {
        auto* face = dynamic_cast<tTypeFace*>(quiet.store.kept);
        if (!face || face->GetLineHeight() < 12) {
            std::fprintf(stderr, "fuzz_truetype: a face without its metrics\n");
            std::abort();
        }
        FT_Face ft = face->GetHandle()->GetFace();
        for (FT_ULong c : {FT_ULong('A'), FT_ULong(' '), FT_ULong(0x3042)}) FT_Load_Char(ft, c, FT_LOAD_NO_BITMAP);
    } else if (s_Warnings == 0) {
        std::fprintf(stderr, "fuzz_truetype: a failed load logged no warning\n");
        std::abort();
    }
    quiet.store.Drop();
    file->Release();
    if (m3d::FreeTypeLiveBlocks() != live) {
        std::fprintf(stderr, "fuzz_truetype: FreeType blocks left after the typeface went\n");
        std::abort();
    }
    return 0;
}
