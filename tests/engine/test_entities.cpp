// Reference counting, name hashes and the class filters of store lookups.
#include <gtest/gtest.h>

#include <cstdint>

#include "entity_classes.h"

namespace {

using namespace entity_test;

// The table pins the hash down by value. "a" gives 0x61; for "ab", 0x61 * 65599 is 0x6117DF, and
// xor with 'b' (0x62) gives 0x6117BD. Null and the empty name share 0.
TEST(Entities, NameHashes) {
    const char e9[] = {static_cast<char>(0xE9), 0};
    struct Case {
        const char* name;
        uint64_t uid;
    } cases[] = {
        {nullptr, 0},
        {"", 0},
        {"a", 0x61},
        {"ab", 0x6117BD},
        {"default", 0x9090D3E91F4EE86Full},
        {e9, 0xFFFFFFFFFFFFFFE9ull},  // bytes above 0x7F are sign-extended
    };
    for (const Case& c : cases) EXPECT_EQ(tEntity::MakeUID(c.name), c.uid) << (c.name ? c.name : "null");
    EXPECT_NE(tEntity::MakeUID("Default"), tEntity::MakeUID("default"));

    Camera a, b;
    a.SetName("cam");
    EXPECT_EQ(a.GetUID(), tEntity::MakeUID("cam"));
    // The copy needs no string of its own here: the UID of the source is what has to arrive.
    b.CopyName(&a);
    EXPECT_EQ(b.GetUID(), a.GetUID());
}

TEST(Entities, ReleaseDestroysBelowTwoReferences) {
    int destroyed = 0;
    Camera* fresh = new Camera(&destroyed);
    EXPECT_EQ(fresh->GetRefCount(), 0);
    fresh->Release();  // nobody took it: one Release destroys it
    EXPECT_EQ(destroyed, 1);

    Camera* shared = new Camera(&destroyed);
    // The count starts at 0, so three calls make it 3 and the first Release leaves 2 with nothing
    // destroyed.
    for (int i = 0; i < 3; ++i) shared->AddRef();
    shared->Release();
    EXPECT_EQ(shared->GetRefCount(), 2);
    EXPECT_EQ(destroyed, 1);
    shared->Release();  // 2: one less
    shared->Release();  // 1: destroyed
    EXPECT_EQ(destroyed, 2);
}

TEST(Entities, ClassFilters) {
    Camera camera;
    VectorCamera vectorCamera, otherVectorCamera;
    Light light;
    tSafeEntityCaster<Camera> cameras;
    EXPECT_EQ(cameras.safe_cast(&vectorCamera), &vectorCamera);  // derived passes
    EXPECT_EQ(cameras.safe_cast(&camera), &camera);
    EXPECT_EQ(cameras.safe_cast(&light), nullptr);
    EXPECT_EQ(cameras.safe_cast(nullptr), nullptr);
    tSafeEntityCaster<tEntity> any;
    EXPECT_EQ(any.safe_cast(&light), &light);

    // This filter takes its class from a sample object instead of a template argument, and it lets
    // through that exact class only.
    tSafeCasterObj exactly(&vectorCamera);
    EXPECT_EQ(exactly.safe_cast(&camera), nullptr);  // a base class does not pass
    // A different object of the same class passes, so the filter compares classes and not
    // addresses.
    EXPECT_EQ(exactly.safe_cast(&otherVectorCamera), &otherVectorCamera);
    tSafeCasterObj exactlyCamera(&camera);
    EXPECT_EQ(exactlyCamera.safe_cast(&vectorCamera), nullptr);  // nor a derived one
}

}  // namespace
