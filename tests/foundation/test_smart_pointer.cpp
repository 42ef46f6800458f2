// Shared pointers and their counter pool.
#include <gtest/gtest.h>

#include <vector>

#include "BErrHandler.h"
#include "BUtlSmartPointer.h"

namespace {

int g_Deleted = 0;
struct Base {
    virtual ~Base() { ++g_Deleted; }
    int base = 1;
};
struct Derived : Base {
    int derived = 2;
};

TEST(SmartPointer, NullPointerTakesNoCounter) {
    const int inUse = getRefCountsInUse();
    g_Deleted = 0;
    {
        BUtlSmartPointer<Base> none;
        BUtlSmartPointer<Base> copy(none);
        BUtlSmartPointer<Derived> alsoNone(nullptr);
        BUtlSmartPointer<Base> cast = BUtlSmartPointerCast<Base>(alsoNone);
        EXPECT_EQ(getRefCountsInUse(), inUse);
        EXPECT_EQ(none.GetPtr(), nullptr);
        EXPECT_EQ(none.GetRefCount(), 0u);
        EXPECT_EQ(cast.GetPtr(), nullptr);
        // Assigned an object, it shares that object's counter; assigned null again, none.
        BUtlSmartPointer<Base> object(new Base);
        copy = object;
        EXPECT_EQ(object.GetRefCount(), 2u);
        EXPECT_EQ(getRefCountsInUse(), inUse + 1);
        copy = none;
        EXPECT_EQ(object.GetRefCount(), 1u);
        EXPECT_EQ(copy.GetRefCount(), 0u);
    }
    EXPECT_EQ(getRefCountsInUse(), inUse);
    EXPECT_EQ(g_Deleted, 1);
}

TEST(SmartPointer, CopiesAndCastsShareOneCounterAndDeleteOnce) {
    const int inUse = getRefCountsInUse();
    g_Deleted = 0;
    {
        BUtlSmartPointer<Derived> a(new Derived);
        BUtlSmartPointer<Derived> b(a);
        BUtlSmartPointer<Base> c = BUtlSmartPointerCast<Base>(a);
        EXPECT_EQ(a.GetRefCount(), 3u);
        EXPECT_EQ(c.GetRefCount(), 3u);
        EXPECT_EQ(getRefCountsInUse(), inUse + 1);
        EXPECT_EQ(c->base, 1);
        BUtlSmartPointer<Derived> d = BUtlSmartPointerCast<Derived>(c);
        EXPECT_EQ(d.GetPtr(), a.GetPtr());
        EXPECT_EQ(d->derived, 2);
        EXPECT_EQ(b.GetRefCount(), 4u);
    }
    EXPECT_EQ(g_Deleted, 1);
    EXPECT_EQ(getRefCountsInUse(), inUse);
}

TEST(SmartPointer, Assignment) {
    g_Deleted = 0;
    const int inUse = getRefCountsInUse();
    BUtlSmartPointer<Base> a(new Base);
    const BUtlSmartPointer<Base>& same = a;
    a = same;  // itself: unchanged
    EXPECT_EQ(a.GetRefCount(), 1u);
    BUtlSmartPointer<Base> b(a);
    b = a;  // the same counter: no deletion
    EXPECT_EQ(a.GetRefCount(), 2u);
    EXPECT_EQ(g_Deleted, 0);

    BUtlSmartPointer<Base> other(new Base);
    b = other;  // A keeps one reference
    EXPECT_EQ(a.GetRefCount(), 1u);
    EXPECT_EQ(other.GetRefCount(), 2u);
    a = other;  // the last reference of A: deleted, its counter freed
    EXPECT_EQ(g_Deleted, 1);
    EXPECT_EQ(a.GetPtr(), other.GetPtr());
    EXPECT_EQ(other.GetRefCount(), 3u);
    EXPECT_EQ(getRefCountsInUse(), inUse + 1);
}

// An object that holds the only other reference to a pointer being assigned from.
struct Holder : Base {
    BUtlSmartPointer<Base> inner;
};

TEST(SmartPointer, AssigningFromAPointerOwnedByTheOldObject) {
    g_Deleted = 0;
    auto* holder = new Holder;
    holder->inner = BUtlSmartPointer<Base>(new Base);
    BUtlSmartPointer<Base> p(holder);
    const BUtlSmartPointer<Base>& source = static_cast<Holder*>(p.GetPtr())->inner;
    p = source;  // deletes the holder, and with it the source
    EXPECT_EQ(g_Deleted, 1);
    EXPECT_EQ(p.GetRefCount(), 1u);
    EXPECT_EQ(p->base, 1);
}

TEST(SmartPointer, CountersAreReusedLowestFirst) {
    unsigned int* a = allocRefCount(7);
    unsigned int* b = allocRefCount(8);
    unsigned int* c = allocRefCount(9);
    EXPECT_EQ(*a, 7u);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    freeRefCount(c);
    freeRefCount(a);
    unsigned int* again = allocRefCount(0);
    EXPECT_EQ(again, a);
    freeRefCount(again);
    freeRefCount(b);
}

TEST(SmartPointer, LowestFreeCounterAcrossManyInUse) {
    // Counters freed in scattered places, across 64-counter groups, come back lowest first,
    // and only then does a never-used one follow.
    std::vector<unsigned int*> taken;
    for (int i = 0; i < 200; ++i) taken.push_back(allocRefCount(0));
    for (int i = 1; i < 200; ++i) ASSERT_EQ(taken[i], taken[0] + i);
    for (int i : {130, 64, 63, 199}) freeRefCount(taken[i]);
    for (int i : {63, 64, 130, 199}) EXPECT_EQ(allocRefCount(1), taken[i]);
    unsigned int* next = allocRefCount(2);
    EXPECT_EQ(next, taken[199] + 1);
    freeRefCount(next);
    for (unsigned int* counter : taken) freeRefCount(counter);
    EXPECT_EQ(allocRefCount(0), taken[0]);
    freeRefCount(taken[0]);
}

TEST(SmartPointer, ExhaustedPoolCountsOnTheHeap) {
    BErrHandler* errors = guSingleton<BErrHandler>::GetInstance();
    errors->ClearErrors();
    std::vector<unsigned int*> taken;
    while (getRefCountsInUse() < BUTL_POINTER_REFCOUNTS) taken.push_back(allocRefCount(1));
    EXPECT_EQ(getRefCountHighWater(), BUTL_POINTER_REFCOUNTS);
    EXPECT_FALSE(errors->HasSoftError());

    g_Deleted = 0;
    {
        BUtlSmartPointer<Base> heapCounted(new Base);
        BUtlSmartPointer<Base> copy(heapCounted);
        EXPECT_EQ(copy.GetRefCount(), 2u);
        EXPECT_EQ(getRefCountsInUse(), BUTL_POINTER_REFCOUNTS);
        EXPECT_TRUE(errors->HasSoftError());  // reported once
        errors->ClearErrors();
        BUtlSmartPointer<Base> more(new Base);
        EXPECT_EQ(more.GetRefCount(), 1u);
        EXPECT_FALSE(errors->HasSoftError());
    }
    EXPECT_EQ(g_Deleted, 2);  // heap counters freed (the sanitizer build checks they are not leaked)

    // The 2048th pool counter can be taken again once one is free.
    freeRefCount(taken.back());
    taken.pop_back();
    unsigned int* last = allocRefCount(3);
    EXPECT_EQ(getRefCountsInUse(), BUTL_POINTER_REFCOUNTS);
    taken.push_back(last);
    for (unsigned int* counter : taken) freeRefCount(counter);
    EXPECT_EQ(getRefCountHighWater(), BUTL_POINTER_REFCOUNTS);
}

}  // namespace
