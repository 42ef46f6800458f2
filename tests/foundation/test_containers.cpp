// Vectors, queues, maps and points.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "BUtlMap.h"
#include "BUtlObjectQueue.h"
#include "BUtlObjectVector.h"
#include "BUtlPoint2D.h"
#include "BUtlSmartPointer.h"
#include "BUtlString.h"

namespace {

// A shared handle: every live copy holds one reference on the counter it points at, so a test
// sees exactly when a container drops or keeps an element.
struct Handle {
    // Has no counter, so Acquire and Drop do nothing and unused container slots do not show in the
    // count.
    Handle() = default;
    explicit Handle(int* counter, int tag = 0) : refs(counter), id(tag) { Acquire(); }
    Handle(const Handle& o) : refs(o.refs), id(o.id) { Acquire(); }
    // Without the self check, Drop would clear refs before it is copied, and a self-assignment
    // would lose the counter.
    Handle& operator=(const Handle& o) {
        if (this != &o) {
            Drop();
            refs = o.refs;
            id = o.id;
            Acquire();
        }
        return *this;
    }
    ~Handle() { Drop(); }
    void Acquire() {
        if (refs) ++*refs;
    }
    // Clearing refs makes a second call harmless, so a test may drop a handle early and the
    // destructor will not count it again.
    void Drop() {
        if (refs) --*refs;
        refs = nullptr;
    }
    int* refs = nullptr;
    int id = 0;
};

// Reads the queue by emptying it, so a queue is drained only when its contents are no longer
// needed.
template <class Q>
std::vector<int> Drain(Q& q) {
    std::vector<int> out;
    while (q.Size() > 0) out.push_back(q.PopFront());
    return out;
}

template <class V>
std::vector<int> Items(const V& v) {
    std::vector<int> out;
    for (int i = 0; i < v.Size(); ++i) out.push_back(v[i]);
    return out;
}

}  // namespace

TEST(ObjectVector, GrowsByTenKeepingOrder) {
    BUtlObjectVector<int> v;
    EXPECT_EQ(v.Capacity(), 0);
    // Append returns the index of the new element, and the first one allocates ten slots.
    EXPECT_EQ(v.Append(100), 0);
    EXPECT_EQ(v.Capacity(), 10);
    for (int i = 1; i < 10; ++i) v.Append(100 + i);
    EXPECT_EQ(v.Capacity(), 10);
    EXPECT_EQ(v.Append(110), 10);
    EXPECT_EQ(v.Capacity(), 20);
    ASSERT_EQ(v.Size(), 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(v[i], 100 + i);

    // The argument sets the capacity only; the vector still starts empty.
    BUtlObjectVector<int> sized(12);
    EXPECT_EQ(sized.Capacity(), 12);
    EXPECT_EQ(sized.Size(), 0);
}

TEST(ObjectVector, InsertAtBothEndsAndErase) {
    BUtlObjectVector<int> v;
    v.Append(1);
    v.Append(2);
    // The result is the index of the last element after the insertion, 2 here, not the requested
    // position 0.
    EXPECT_EQ(v.Insert(9, 0), 2);
    EXPECT_EQ(Items(v), (std::vector<int>{9, 1, 2}));
    v.Prepend(8);
    v.push_back(3);
    v.push_front(7);
    EXPECT_EQ(Items(v), (std::vector<int>{7, 8, 9, 1, 2, 3}));
    v.Insert(5, 3);
    EXPECT_EQ(Items(v), (std::vector<int>{7, 8, 9, 5, 1, 2, 3}));
    // Index 3 removes the 5, index 0 the 7 and the last index the 3. Index 42 is out of range and
    // changes nothing.
    v.Erase(3);
    v.Erase(0);
    v.Erase(v.Size() - 1);
    v.Erase(42);
    EXPECT_EQ(Items(v), (std::vector<int>{8, 9, 1, 2}));
}

TEST(ObjectVector, InsertOfOwnElementUsesItsValue) {
    // Full vector: the append grows the array under the argument.
    BUtlObjectVector<std::string> v(10);
    for (int i = 0; i < 10; ++i) v.Append("s" + std::to_string(i));
    // The argument refers into the array that growth replaces, so its value must survive until it
    // is stored in the new one.
    v.Append(v[0]);
    EXPECT_EQ(v[10], "s0");
    // Room left: the insertion shifts the argument's slot.
    v.Insert(v[3], 0);
    EXPECT_EQ(v[0], "s3");
    // The original "s3" moved up from index 3 to 4 while its copy went to the front.
    EXPECT_EQ(v[4], "s3");
    // The last element is now the "s0" appended above, so a second "s0" appears at index 1, and 11
    // + 2 insertions give 13.
    v.Insert(v[v.Size() - 1], 1);
    EXPECT_EQ(v[1], "s0");
    EXPECT_EQ(v.Size(), 13);
}

TEST(ObjectVector, CopiesAreDeepAndClearReleases) {
    int refs = 0;
    {
        BUtlObjectVector<Handle> a;
        for (int i = 0; i < 4; ++i) a.Append(Handle(&refs, i));
        EXPECT_EQ(refs, 4);
        BUtlObjectVector<Handle> b(a);
        EXPECT_EQ(refs, 8);
        BUtlObjectVector<Handle> c;
        c.Append(Handle(&refs, 99));
        // Frees the handle tagged 99 and adds four: 9 - 1 + 4 = 12. A count of 13 would mean the
        // old element was kept.
        c = a;
        EXPECT_EQ(refs, 12);
        c = c;
        EXPECT_EQ(refs, 12);
        // Only a loses an element. The copy b still has id 1 at index 1, where a now has id 2.
        a.Erase(1);
        EXPECT_EQ(refs, 11);
        EXPECT_EQ(b.Size(), 4);
        EXPECT_EQ(b[1].id, 1);
        EXPECT_EQ(a[1].id, 2);
        int capacity = b.Capacity();
        // Clearing must reset the elements and not just the size: the four references go (11 to 7)
        // although the array is kept.
        b.clear();
        EXPECT_EQ(refs, 7);
        EXPECT_EQ(b.Size(), 0);
        EXPECT_EQ(b.Capacity(), capacity);
    }
    EXPECT_EQ(refs, 0);
}

TEST(ObjectQueue, FifoAndStackUse) {
    BUtlObjectQueue<int> q;
    EXPECT_EQ(q.PushBack(5), 0);
    EXPECT_EQ(q.PopFront(), 5);
    EXPECT_EQ(q.Size(), 0);

    q.push(1);
    q.push(2);
    // pop takes the newest element, the one top shows, while PopFront takes the oldest. The same
    // queue thus serves as a stack too.
    q.pop();
    EXPECT_EQ(q.top(), 1);
    EXPECT_EQ(q.Size(), 1);
    q.pop();
    EXPECT_EQ(q.Size(), 0);
    // Pops of an empty queue leave it usable.
    q.pop();
    // With nothing to return, PopFront gives a default value, 0 for int.
    EXPECT_EQ(q.PopFront(), 0);
    q.push(3);
    q.push(4);
    EXPECT_EQ(q.top(), 4);
    EXPECT_EQ(Drain(q), (std::vector<int>{3, 4}));
}

TEST(ObjectQueue, WrappedRingIsReLaidOutInQueueOrder) {
    BUtlObjectQueue<int> q(3);
    q.PushBack(1);
    q.PushBack(2);
    q.PushBack(3);
    EXPECT_EQ(q.PopFront(), 1);
    q.PushBack(4);  // wraps to the first slot
    EXPECT_EQ(q.Capacity(), 3);
    q.PushBack(5);  // full: grows to 13
    EXPECT_EQ(q.Capacity(), 13);
    // Before the growth the slots held 4, 2, 3 with the front in the second one. Copying them in
    // slot order would have put 4 first.
    EXPECT_EQ(Drain(q), (std::vector<int>{2, 3, 4, 5}));
}

TEST(ObjectQueue, InsertIntoWrappedRing) {
    // Each case starts from the ring [2, 3, 4] wrapped round the end of its array: a full array
    // of 3 (the insertion grows it) or an array of 4 with one free slot.
    struct Case {
        int capacity;
        int position;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {4, 3, {2, 3, 4, 9}}, {4, 0, {9, 2, 3, 4}}, {4, 1, {2, 9, 3, 4}}, {4, 2, {2, 3, 9, 4}},
        {3, 3, {2, 3, 4, 9}}, {3, 0, {9, 2, 3, 4}}, {3, 2, {2, 3, 9, 4}}, {4, 99, {2, 3, 4, 9}},
    };
    for (const Case& c : cases) {
        BUtlObjectQueue<int> q(c.capacity);
        // The zeros move the front along the array. At capacity 4, three are pushed and two
        // popped, so 2 takes the last slot, 3 and 4 wrap to the first two, and the last zero is
        // popped in between.
        for (int i = 0; i < c.capacity - 1; ++i) q.PushBack(0);
        for (int i = 0; i < c.capacity - 2; ++i) q.PopFront();
        q.PushBack(2);
        q.PushBack(3);
        q.PopFront();
        q.PushBack(4);
        ASSERT_EQ(q.Size(), 3);
        // Position comes before value here, the reverse of the vector's Insert. The result is
        // again the last index, 3, and a position past the end, such as 99, appends.
        EXPECT_EQ(q.Insert(c.position, 9), 3);
        EXPECT_EQ(Drain(q), c.expected) << "capacity " << c.capacity << " position " << c.position;
    }
}

TEST(ObjectQueue, PushOfOwnElementAndReleaseOnPop) {
    int refs = 0;
    {
        BUtlObjectQueue<Handle> q(2);
        q.PushBack(Handle(&refs, 1));
        q.PushBack(Handle(&refs, 2));
        EXPECT_EQ(refs, 2);
        q.PushBack(q.top());  // full: grows under the argument
        // The argument lives in the queue that is being shifted. The tags are now 2, 1, 2, 2.
        q.insert(0, q.top());
        EXPECT_EQ(q.Size(), 4);
        EXPECT_EQ(refs, 4);
        Handle front = q.PopFront();
        EXPECT_EQ(front.id, 2);
        EXPECT_EQ(refs, 4);  // the popped copy holds the only remaining reference to it
        front.Drop();
        EXPECT_EQ(refs, 3);
        // Removes the last handle, so tags 1 and 2 remain for the copy below.
        q.pop();
        EXPECT_EQ(refs, 2);

        BUtlObjectQueue<Handle> copy(q);
        EXPECT_EQ(refs, 4);
        // Each popped temporary dies at the end of its statement, so the copy gives up its two
        // references while q keeps its own.
        EXPECT_EQ(copy.PopFront().id, 1);
        EXPECT_EQ(copy.PopFront().id, 2);
        EXPECT_EQ(q.Size(), 2);
        EXPECT_EQ(refs, 2);
    }
    EXPECT_EQ(refs, 0);
}

TEST(ObjectQueue, CopyOfWrappedRingKeepsOrder) {
    BUtlObjectQueue<int> q(4);
    for (int i = 1; i <= 4; ++i) q.PushBack(i);
    q.PopFront();
    q.PopFront();
    q.PushBack(5);
    BUtlObjectQueue<int> copy;
    // An element already in the target, to show that assignment replaces the contents.
    copy.PushBack(77);
    copy = q;
    EXPECT_EQ(Drain(copy), (std::vector<int>{3, 4, 5}));
    // Changes to the copy must not reach q, which still has its three elements.
    copy.PushBack(6);
    EXPECT_EQ(Drain(q), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Drain(copy), (std::vector<int>{6}));
}

TEST(Map, LookUpInsertsOnceAndFindsFirst) {
    BUtlMap<int, int> m(48);
    EXPECT_EQ(m.Capacity(), 48);
    m[7] = 70;
    m[3] = 30;
    m[7] += 1;
    EXPECT_EQ(m.Size(), 2);
    EXPECT_EQ(m[7], 71);
    // Even a lookup that only reads adds a missing key, with a default value, so the size grows to
    // 3.
    EXPECT_EQ(m[5], 0);
    EXPECT_EQ(m.Size(), 3);

    // Append does not check for the key, so 7 is now there twice. Lookups stop at the first match
    // and still give 71.
    m.Append(7, 700);
    EXPECT_EQ(m.Size(), 4);
    EXPECT_EQ(m[7], 71);
    // Placed at the front, this pair hides the older one for key 3.
    m.Insert(3, 300, 0);
    EXPECT_EQ(m[3], 300);
    // Only the first match is erased, which brings the older pair with 30 back into view.
    m.Erase(3);
    EXPECT_EQ(m[3], 30);
    m.Erase(7);
    EXPECT_EQ(m[7], 700);
    EXPECT_EQ(m.Size(), 3);
    m.Erase(12345);
    EXPECT_EQ(m.Size(), 3);
    // Erasing closes the gap and keeps the order of the remaining pairs: 3, 5, then the appended
    // 7.
    EXPECT_EQ(m.PairAt(0).first, 3);
    EXPECT_EQ(m.PairAt(1).first, 5);
    EXPECT_EQ(m.PairAt(2).first, 7);
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Capacity(), 48);
}

TEST(Map, GrowsByTenAndPairKeysCompareBothMembers) {
    typedef BUtlPair<unsigned char, unsigned char> Key;
    BUtlMap<Key, int> m;
    // Key (i / 4, i % 4) gives 9 the key (2, 1) and 6 the key (1, 2). These differ in both members
    // from their swapped forms, so the order within a pair matters.
    for (int i = 0; i < 11; ++i) m[Key(static_cast<unsigned char>(i / 4), static_cast<unsigned char>(i % 4))] = i;
    EXPECT_EQ(m.Size(), 11);
    EXPECT_EQ(m.Capacity(), 20);
    EXPECT_EQ((m[Key(2, 1)]), 9);
    EXPECT_EQ((m[Key(1, 2)]), 6);
    EXPECT_EQ(m.Size(), 11);
    EXPECT_EQ(m.Find(Key(1, 3)), 7);
    // Find returns an index or -1 and, unlike the brackets, adds nothing. The key (3, 1) would
    // belong to i = 13, beyond the loop.
    EXPECT_EQ(m.Find(Key(3, 1)), -1);
}

TEST(Map, LookUpWithOwnKeyAndDeepCopy) {
    BUtlMap<std::string, std::string> m(1);
    m["a"] = "x";
    // The map is full: the new pair's key comes from the map's own storage.
    std::string& value = m[m.PairAt(0).second];
    // Written through the returned reference, which must point into the storage after growth for
    // the lookup of "x" to see it.
    value = "y";
    EXPECT_EQ(m.Size(), 2);
    EXPECT_EQ(m.PairAt(1).first, "x");
    EXPECT_EQ(m["x"], "y");
    // Both arguments refer into the map itself. The result is a second pair with key "a", which
    // lookups do not reach.
    m.Append(m.PairAt(0).first, m.PairAt(1).second);
    EXPECT_EQ(m.PairAt(2).first, "a");
    EXPECT_EQ(m.PairAt(2).second, "y");

    BUtlMap<std::string, std::string> copy(m);
    copy["a"] = "changed";
    EXPECT_EQ(m["a"], "x");
    m = copy;
    EXPECT_EQ(m["a"], "changed");
}

TEST(Map, StringKeysIgnoreCase) {
    BUtlMap<BUtlString, int> m(48);
    m[BUtlString("Main Message Handler")] = 1;
    m[BUtlString("playframeFilter")] = 2;
    EXPECT_EQ(m[BUtlString("MAIN MESSAGE HANDLER")], 1);
    EXPECT_EQ(m[BUtlString("PlayFrameFilter")], 2);
    EXPECT_EQ(m.Size(), 2);
    // Keys match as whole strings, so the longer name is a new entry and not a match for
    // "playframeFilter".
    EXPECT_EQ(m[BUtlString("playframeFilter2")], 0);
    EXPECT_EQ(m.Size(), 3);
    m.Erase(BUtlString("PLAYFRAMEFILTER"));
    EXPECT_EQ(m.Size(), 2);
    // The stored spelling is the one first inserted; only comparisons ignore case.
    EXPECT_STREQ(m.PairAt(1).first.GetChars(), "playframeFilter2");
    // Pair keys built of strings compare both members without case.
    BUtlMap<BUtlPair<BUtlString, int>, int> pairs;
    pairs[BUtlPair<BUtlString, int>(BUtlString("Sound"), 5)] = 9;
    EXPECT_EQ((pairs[BUtlPair<BUtlString, int>(BUtlString("SOUND"), 5)]), 9);
    // The string matches but the number does not, so a second pair with value 0 is added.
    EXPECT_EQ((pairs[BUtlPair<BUtlString, int>(BUtlString("SOUND"), 6)]), 0);
    EXPECT_EQ(pairs.Size(), 2);
}

namespace {
// Counts live objects, so a test sees when the last smart pointer lets go. The counter must
// outlive every object.
struct Counted {
    explicit Counted(int* live) : m_Live(live) { ++*m_Live; }
    virtual ~Counted() { --*m_Live; }
    int* m_Live;
};
}  // namespace

TEST(Containers, SmartPointersReleaseWhenSlotsAreReset) {
    typedef BUtlSmartPointer<Counted> Ptr;
    int live = 0;
    BUtlObjectQueue<Ptr> q(2);
    q.PushBack(Ptr(new Counted(&live)));
    q.PushBack(Ptr(new Counted(&live)));
    // The queue holds two, so this push grows it. A live count of 3 shows that moving the pointers
    // to a new array destroyed no object.
    q.PushBack(Ptr(new Counted(&live)));
    EXPECT_EQ(live, 3);
    {
        Ptr front = q.PopFront();
        EXPECT_EQ(front.GetRefCount(), 1u);  // the queue's slot let go of it
    }
    EXPECT_EQ(live, 2);
    q.pop();
    EXPECT_EQ(live, 1);
    // Copying the queue shares the object and does not clone it, hence two references and one live
    // object.
    BUtlObjectQueue<Ptr> copy(q);
    EXPECT_EQ(copy.top().GetRefCount(), 2u);

    BUtlObjectVector<Ptr> v;
    v.Append(q.top());
    v.Append(Ptr(new Counted(&live)));
    EXPECT_EQ(live, 2);
    v.Erase(1);
    EXPECT_EQ(live, 1);
    // Clearing drops the vector's reference and the pop below drops the queue's, which leaves the
    // copy as the sole owner.
    v.clear();
    q.pop();
    EXPECT_EQ(copy.top().GetRefCount(), 1u);
    copy.pop();
    EXPECT_EQ(live, 0);

    BUtlMap<int, Ptr> m;
    m[1] = Ptr(new Counted(&live));
    m[2] = m[1];
    EXPECT_EQ(m[1].GetRefCount(), 2u);
    // The object survives because the pair for key 2 still refers to it; Clear then destroys it.
    m.Erase(1);
    EXPECT_EQ(live, 1);
    m.Clear();
    EXPECT_EQ(live, 0);
}

namespace {
// An element whose arrays can be made to fail.
struct Fragile {
    Fragile() = default;
    // Left implicit so that the tests can append plain integers.
    Fragile(int v) : value(v) {}
    // Replaces only the non-throwing array form for this type. Because it is noexcept, a null
    // result makes the new expression yield null without running constructors.
    static void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
        return s_Fail ? nullptr : ::operator new[](size, std::nothrow);
    }
    static void operator delete[](void* p) noexcept { ::operator delete[](p); }
    int value = 0;
    // Shared by all arrays of this type, so a test must clear it before it expects an allocation
    // to work.
    static inline bool s_Fail = false;
};
}  // namespace

TEST(Containers, FailedGrowthLeavesTheContainerAsItWas) {
    // With one slot and one element both containers are full, so the next addition has to
    // allocate.
    BUtlObjectVector<Fragile> v(1);
    v.Append(1);
    BUtlObjectQueue<Fragile> q(1);
    q.PushBack(2);
    Fragile::s_Fail = true;
    EXPECT_EQ(v.Append(5), -1);
    EXPECT_FALSE(v.Reserve(50));
    EXPECT_EQ(q.PushBack(6), -1);
    EXPECT_EQ(q.Insert(0, 6), -1);
    // A copy that gets no memory ends up empty, and its source is unharmed.
    BUtlObjectVector<Fragile> copy(v);
    Fragile::s_Fail = false;
    EXPECT_EQ(copy.Size(), 0);
    ASSERT_EQ(v.Size(), 1);
    EXPECT_EQ(v[0].value, 1);
    EXPECT_EQ(v.Capacity(), 1);
    ASSERT_EQ(q.Size(), 1);
    EXPECT_EQ(q.PopFront().value, 2);
    // The earlier failure leaves no trace: with memory available the same append succeeds at index
    // 1.
    EXPECT_EQ(v.Append(5), 1);
}

TEST(Point2D, ConstantsAndConstruction) {
    EXPECT_EQ(BUtlPoint2D<char>::MIN, BUtlPoint2D<char>(-128, -128));
    EXPECT_EQ(BUtlPoint2D<char>::MAX, BUtlPoint2D<char>(127, 127));
    EXPECT_EQ(BUtlPoint2D<unsigned char>::MAX, BUtlPoint2D<unsigned char>(255, 255));
    EXPECT_EQ(BUtlPoint2D<unsigned char>::MIN, BUtlPoint2D<unsigned char>(0, 0));
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so the literal
    // could not be negated as an int.
    EXPECT_EQ(BUtlPoint2D<int>::MIN, BUtlPoint2D<int>(-2147483647 - 1, -2147483647 - 1));
    EXPECT_EQ(BUtlPoint2D<int>::MAX, BUtlPoint2D<int>(2147483647, 2147483647));
    EXPECT_EQ(BUtlPoint2D<unsigned int>::MAX, BUtlPoint2D<unsigned int>(4294967295u, 4294967295u));
    EXPECT_EQ(BUtlPoint2D<unsigned int>::ZERO, BUtlPoint2D<unsigned int>());
    // A single argument sets both coordinates.
    BUtlPoint2D<int> p(4);
    EXPECT_EQ(p, BUtlPoint2D<int>(4, 4));
    p.Set(-1, 2);
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, 2);
}
