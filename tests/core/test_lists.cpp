// Object lists (linked list and chunked array) and weak wrappers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "orvObjectList.h"

namespace {

constexpr int kId = 13;

// A static counted object; the count must come back to where it started.
class Obj final : public IRefCount {
public:
    explicit Obj(char n) : name(n) {}
    void AddRef() override { ++refs; }
    void Release() override {
        --refs;
        if (onRelease) onRelease();
    }
    char name;
    int refs = 0;
    std::function<void()> onRelease;
};

char NameOf(IRefCount* o) { return o ? static_cast<Obj*>(o)->name : '-'; }

// Reads the list with GetNext from the start: "ABC".
std::string Walk(IOrvObjectList* list) {
    std::string s;
    list->Reset();
    while (IRefCount* o = list->GetNext()) s += NameOf(o);
    return s;
}

enum class Kind { List, PooledList, Array };

IOrvObjectList* Make(Kind kind, unsigned int n = 2) {
    IOrvObjectList* list = nullptr;
    if (kind == Kind::Array) {
        orvObjectDynamicArrayCreate(&list, kId);
        if (list) list->Initialize(n);
    } else {
        orvObjectListCreate(&list, kId);
        if (list && kind == Kind::PooledList) list->Initialize(n);
    }
    return list;
}

class ListKinds : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { TestAllocator::Registered(kId); }
    void TearDown() override { EXPECT_EQ(TestAllocator::Registered(kId).Live(), 0); }
    Obj a{'A'}, b{'B'}, c{'C'}, d{'D'};
};

}  // namespace

// Behaviour both kinds share, as a table of steps.
TEST_P(ListKinds, AddRemoveAndReferencesStayBalanced) {
    IOrvObjectList* list = Make(GetParam());
    ASSERT_TRUE(list);
    list->AddObject(&a);
    list->AddObject(&b);
    list->AddObject(&c);
    list->AddObject(&a);  // duplicates are allowed
    EXPECT_EQ(list->GetSize(), 4u);
    EXPECT_EQ(a.refs, 2);
    EXPECT_EQ(Walk(list), "ABCA");

    struct Step {
        Obj* remove;
        const char* after;
        unsigned int size;
    } steps[] = {
        {&b, "ACA", 3},  // from the middle
        {&d, "ACA", 3},  // absent: nothing changes
        {&a, "CA", 2},   // the first entry holding the pointer
        {&a, "C", 1},
        {&c, "", 0},
        {&c, "", 0},
    };
    for (const Step& s : steps) {
        list->RemoveObject(s.remove);
        EXPECT_EQ(Walk(list), s.after) << "after removing " << s.remove->name;
        EXPECT_EQ(list->GetSize(), s.size);
    }
    EXPECT_EQ(a.refs + b.refs + c.refs + d.refs, 0);

    for (Obj* o : {&a, &b, &c, &d}) list->AddObject(o);
    list->RemoveAll();
    EXPECT_EQ(list->GetSize(), 0u);
    EXPECT_EQ(a.refs + b.refs + c.refs + d.refs, 0);

    // Destruction releases what is left, once each.
    list->AddObject(&b);
    list->AddObject(&d);
    list->Release();
    EXPECT_EQ(b.refs + d.refs, 0);
}

TEST_P(ListKinds, GetAtAndFailedAllocationsLeaveTheObjectOut) {
    IOrvObjectList* list = Make(GetParam(), 1);
    for (Obj* o : {&a, &b, &c}) list->AddObject(o);
    std::string byIndex;
    for (unsigned int i = 0; i < 3; ++i) byIndex += NameOf(list->GetAt(i));
    EXPECT_EQ(byIndex, "ABC");
    EXPECT_EQ(list->GetAt(3), nullptr);
    EXPECT_EQ(list->GetAt(1000), nullptr);

    // No memory for the next node or chunk: the object stays out and unreferenced.
    TestAllocator::Registered(kId).FailAfter(0, 4);
    list->AddObject(&d);
    TestAllocator::Registered(kId).Clear();
    EXPECT_EQ(list->GetSize(), 3u);
    EXPECT_EQ(d.refs, 0);
    list->Release();
    EXPECT_EQ(a.refs + b.refs + c.refs, 0);
}

TEST_P(ListKinds, ReleaseThatReachesBackIntoTheListIsSafe) {
    IOrvObjectList* list = Make(GetParam());
    list->AddObject(&a);
    list->AddObject(&b);
    // Releasing A's entry removes B as well, as an owner reacting to the release would.
    a.onRelease = [&] {
        if (a.refs == 0) list->RemoveObject(&b);
    };
    list->RemoveObject(&a);
    a.onRelease = nullptr;
    EXPECT_EQ(b.refs, 0);
    EXPECT_EQ(list->GetSize(), 0u);
    list->Release();
}

INSTANTIATE_TEST_SUITE_P(Core, ListKinds, ::testing::Values(Kind::List, Kind::PooledList, Kind::Array));

class Lists : public ::testing::Test {
protected:
    void SetUp() override { TestAllocator::Registered(kId); }
    void TearDown() override { EXPECT_EQ(TestAllocator::Registered(kId).Live(), 0); }
    Obj a{'A'}, b{'B'}, c{'C'}, d{'D'};
};

TEST_F(Lists, LinkedListCursorIsSharedByGetAtAndGetNext) {
    for (Kind kind : {Kind::List, Kind::PooledList}) {
        IOrvObjectList* list = Make(kind);
        for (Obj* o : {&a, &b, &c}) list->AddObject(o);
        EXPECT_EQ(NameOf(list->GetAt(2)), 'C');
        EXPECT_EQ(NameOf(list->GetNext()), 'C');  // GetAt leaves the cursor on C
        EXPECT_EQ(list->GetNext(), nullptr);
        EXPECT_EQ(NameOf(list->GetAt(1)), 'B');  // behind the cursor: back to the start
        EXPECT_EQ(NameOf(list->GetNext()), 'B');
        list->Reset();
        EXPECT_EQ(NameOf(list->GetNext()), 'A');
        // Adding puts the cursor back at the start.
        list->AddObject(&d);
        EXPECT_EQ(NameOf(list->GetNext()), 'A');
        list->Release();
    }
}

TEST_F(Lists, LinkedListKeepsItsEndsRight) {
    IOrvObjectList* list = Make(Kind::List);
    for (Obj* o : {&a, &b, &c}) list->AddObject(o);
    list->RemoveObject(&b);
    list->AddObject(&d);  // appended after the last node, C
    EXPECT_EQ(Walk(list), "ACD");
    list->RemoveObject(&d);
    list->RemoveObject(&c);
    list->AddObject(&b);  // A is first and last, B goes after it
    EXPECT_EQ(Walk(list), "AB");
    list->RemoveObject(&a);
    list->RemoveObject(&b);
    list->AddObject(&c);
    EXPECT_EQ(Walk(list), "C");
    list->Release();
}

TEST_F(Lists, PooledListChainsNodePoolsAndMixesWithSingleNodes) {
    IOrvObjectList* list = nullptr;
    orvObjectListCreate(&list, kId);
    list->AddObject(&a);  // a single node, made before the pool
    list->Initialize(2);
    for (Obj* o : {&b, &c, &d, &b}) list->AddObject(o);  // the pool chains a second one
    EXPECT_EQ(Walk(list), "ABCDB");
    list->RemoveObject(&a);
    list->RemoveObject(&d);
    EXPECT_EQ(Walk(list), "BCB");
    list->Release();
    EXPECT_EQ(a.refs + b.refs + c.refs + d.refs, 0);
}

TEST_F(Lists, ArrayReusesEmptiedSlotsInChunkOrder) {
    IOrvObjectList* list = Make(Kind::Array, 2);
    for (Obj* o : {&a, &b, &c}) list->AddObject(o);  // C opens a second chunk
    list->RemoveObject(&a);
    list->AddObject(&d);  // D takes A's slot
    EXPECT_EQ(NameOf(list->GetAt(0)), 'D');
    EXPECT_EQ(Walk(list), "DBC");
    // GetAt does not move the cursor.
    list->Reset();
    EXPECT_EQ(NameOf(list->GetNext()), 'D');
    EXPECT_EQ(NameOf(list->GetAt(2)), 'C');
    EXPECT_EQ(NameOf(list->GetNext()), 'B');
    // Empty slots are skipped, also across chunk ends.
    list->RemoveObject(&b);
    EXPECT_EQ(Walk(list), "DC");
    EXPECT_EQ(NameOf(list->GetAt(1)), 'C');

    list->RemoveAll();
    list->AddObject(&a);
    EXPECT_EQ(list->GetNext(), nullptr);  // until Reset
    list->Reset();
    EXPECT_EQ(NameOf(list->GetNext()), 'A');
    list->AddObject(nullptr);  // an empty slot cannot hold null
    EXPECT_EQ(list->GetSize(), 1u);
    list->Release();
    EXPECT_EQ(a.refs + b.refs + c.refs + d.refs, 0);
}

TEST_F(Lists, ArrayWithoutInitializeHoldsNothing) {
    IOrvObjectList* list = nullptr;
    orvObjectDynamicArrayCreate(&list, kId);
    list->AddObject(&a);
    EXPECT_EQ(list->GetSize(), 0u);
    EXPECT_EQ(a.refs, 0);
    EXPECT_EQ(list->GetNext(), nullptr);
    list->Release();
}

TEST_F(Lists, WeakWrappersCarryPointersWithoutCounting) {
    IOrvWeakCallbackWrapper* cb = nullptr;
    IOrvWeakInterfaceWrapper* in = nullptr;
    orvWeakCallbackWrapperCreate(&cb, kId);
    orvWeakInterfaceWrapperCreate(&in, kId);
    ASSERT_TRUE(cb && in);
    EXPECT_EQ(cb->GetWeakInterface(), nullptr);
    EXPECT_EQ(cb->GetUserData(), nullptr);
    EXPECT_EQ(in->GetWeakInterface(), nullptr);
    int user = 0;
    cb->SetWeakInterface(&a);
    cb->SetUserData(&user);
    in->SetWeakInterface(&b);
    EXPECT_EQ(cb->GetWeakInterface(), &a);
    EXPECT_EQ(cb->GetUserData(), &user);
    EXPECT_EQ(in->GetWeakInterface(), &b);
    EXPECT_EQ(a.refs + b.refs, 0);

    // A wrapper in a list keeps the wrapper alive, not what it points at.
    IOrvObjectList* list = Make(Kind::Array, 4);
    list->AddObject(cb);
    cb->Release();
    EXPECT_EQ(static_cast<IOrvWeakCallbackWrapper*>(static_cast<IRefCount*>(list->GetAt(0))), cb);
    list->Release();
    in->Release();
}
