// Frame-controller chunks: the type table, handlers registered for other types, and types that
// yield no object.
#include <gtest/gtest.h>

#include "animation_classes.h"
#include "chunk_fixture.h"
#include "tFrameControllerLoader.h"

namespace {

using namespace chunk_test;

// Takes type 10 (or the type given): reads one float, the start frame, of its own.
struct TestHandler final : tFrameControllerLoader::Handler {
    explicit TestHandler(unsigned int type, bool fails = false) : type(type), fails(fails) {}
    bool CheckFC(unsigned int t) override { return t == type; }
    tFrameController* LoadFC(char* name, unsigned int v, unsigned int t, tChunkFile* file, tEntityStore*) override {
        version = v;
        ++calls;
        // Read before the failure check, so a failing handler has consumed its float and counted
        // the call as well.
        const float start = file->GetFloat();
        if (fails) return nullptr;
        auto* c = new anim_test::SimpleController();
        c->SetName(name);
        // Adding the type lets one number prove that both inputs arrived: 2.5 read from the chunk
        // plus type 10 gives 12.5. With no animation set, SetFrame stores that sum unclamped.
        c->SetFrame(start + static_cast<float>(t));
        return c;
    }
    unsigned int type;
    bool fails;
    unsigned int version = 0;
    int calls = 0;
};

// Runs one chunk through the loader in the given byte order, with a null store, and hands back
// whatever LoadObject returned. A non-null result carries a reference the caller has to release.
tEntity* LoadController(tFrameControllerLoader& loader, const SceneChunk& chunk, ByteOrder order) {
    tEntity* result = nullptr;
    EXPECT_TRUE(WalkScene({chunk}, order, [&](tChunkFile& f) {
        EXPECT_TRUE(loader.CheckChunkID(f.GetCurrentID()));
        result = loader.LoadObject(&f, nullptr);
    }));
    return result;
}

TEST(FrameControllerLoader, TypeTable) {
    tFrameControllerLoader loader;
    // The signed loop covers both ends of the unsigned range: -1 is cast to 0xFFFFFFFF, while 0, 9
    // to 12, 16 and 17 are the gaps next to the built-in types.
    for (int type = -2; type <= 17; ++type) {
        const bool builtIn = (type >= 1 && type <= 8) || (type >= 13 && type <= 15);
        EXPECT_EQ(loader.CheckFC(static_cast<unsigned int>(type)), builtIn) << type;
    }
    EXPECT_FALSE(loader.CheckChunkID(0x4521));
}

TEST(FrameControllerLoader, TypesNobodyTakesYieldNoObject) {
    for (ByteOrder order : kOrders) {
        tFrameControllerLoader loader;
        SceneChunk seven = Controller("seven", 1, 7);
        seven.String("target").String("animation");
        EXPECT_EQ(LoadController(loader, seven, order), nullptr);
        for (uint32_t type : {0u, 10u, 0xFFFFFFFFu}) EXPECT_EQ(LoadController(loader, Controller("c", 1, type), order), nullptr);
    }
}

TEST(FrameControllerLoader, HandlersLoadTheirTypes) {
    for (ByteOrder order : kOrders) {
        tFrameControllerLoader loader;
        // The test takes no reference of its own on these handlers, so the count of 1 below is the
        // loader's; the raw pointers are usable while the loader lives.
        TestHandler* ten = new TestHandler(10);
        TestHandler* failing = new TestHandler(11, true);
        TestHandler* builtIn = new TestHandler(7);
        loader.AddHandler(builtIn);
        loader.AddHandler(failing);
        loader.AddHandler(ten);
        EXPECT_EQ(ten->GetRefCount(), 1);

        SceneChunk chunk = Controller("spin", 3, 10);
        chunk.F32(2.5f);
        tEntity* loaded = LoadController(loader, chunk, order);
        ASSERT_NE(loaded, nullptr);
        auto* c = dynamic_cast<anim_test::SimpleController*>(loaded);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetUID(), tEntity::MakeUID("spin"));
        EXPECT_EQ(c->GetFrame(), 12.5f);
        EXPECT_EQ(ten->version, 3u);
        loaded->Release();

        SceneChunk fails = Controller("broken", 1, 11);
        fails.F32(0.0f);
        EXPECT_EQ(LoadController(loader, fails, order), nullptr);
        // One call shows that the null came from the handler itself; an unclaimed type would yield
        // the same null without reaching it.
        EXPECT_EQ(failing->calls, 1);
        // Built-in types are read by the loader itself, never handed on.
        SceneChunk seven = Controller("seven", 1, 7);
        seven.String("").String("");
        EXPECT_EQ(LoadController(loader, seven, order), nullptr);
        EXPECT_EQ(builtIn->calls, 0);
    }
}

TEST(FrameControllerLoader, FourHandlersAtMost) {
    TestHandler* handlers[5];
    for (TestHandler*& h : handlers) {
        h = new TestHandler(20);
        // The test's own reference keeps the handlers alive past the loader, so their counts can
        // still be read after its scope ends.
        h->AddRef();
    }
    {
        tFrameControllerLoader loader;
        loader.AddHandler(nullptr);
        for (TestHandler* h : handlers) loader.AddHandler(h);
        // The null added first took up no slot, otherwise handlers[0] would sit at index 1.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(loader.GetHandler(i), handlers[i]);
        EXPECT_EQ(handlers[3]->GetRefCount(), 2);
        EXPECT_EQ(handlers[4]->GetRefCount(), 1);
    }
    for (TestHandler* h : handlers) {
        EXPECT_EQ(h->GetRefCount(), 1);
        h->Release();
    }
}

}  // namespace
