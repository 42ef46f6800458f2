// BUtlPair and BUtlMap: an unsorted array of key/value pairs searched linearly from index 0,
// first match wins. Keys are not unique by construction; only operator[] avoids duplicates.
#pragma once
#include "BUtlObjectVector.h"
#include "BUtlString.h"

template <class K, class V>
struct BUtlPair {
    BUtlPair() : first(), second() {}
    BUtlPair(const K& k, const V& v) : first(k), second(v) {}
    K first;
    V second;
};

// Key equality of the map: == unless specialised below. Pair keys compare both members.
template <class K>
struct BUtlMapKeyEqual {
    static bool Equal(const K& a, const K& b) { return a == b; }
};
// Names look up without regard to ASCII case.
template <>
struct BUtlMapKeyEqual<BUtlString> {
    static bool Equal(const BUtlString& a, const BUtlString& b) { return a.CompareNoCase(b); }
};
template <class A, class B>
struct BUtlMapKeyEqual<BUtlPair<A, B>> {
    static bool Equal(const BUtlPair<A, B>& a, const BUtlPair<A, B>& b) {
        return BUtlMapKeyEqual<A>::Equal(a.first, b.first) && BUtlMapKeyEqual<B>::Equal(a.second, b.second);
    }
};

template <class K, class V>
class BUtlMap {
public:
    typedef BUtlPair<K, V> Pair;

    BUtlMap() = default;
    // Allocates capacity default pairs at once.
    explicit BUtlMap(int capacity) : m_Pairs(capacity) {}
    virtual ~BUtlMap() = default;

    // The value of the first pair with this key; a pair with the key and a default value is
    // appended when there is none. When the map cannot grow, a scratch value is returned so the
    // caller's write goes nowhere.
    V& operator[](const K& key) {
        int i = Find(key);
        if (i >= 0) return m_Pairs[i].second;
        if (InsertNull(key, m_Pairs.Size()) < 0) {
            static V s_Scratch;
            s_Scratch = V();
            return s_Scratch;
        }
        return m_Pairs[m_Pairs.Size() - 1].second;
    }

    // Stores the key with a default value before index (pairs from there move up one place).
    // Gives the count before the insertion, or -1 when the map could not grow.
    int InsertNull(const K& key, int index) { return m_Pairs.Insert(Pair(key, V()), index); }
    // Stores the key with the value before index; neither checks for an existing key.
    int Insert(const K& key, const V& value, int index) { return m_Pairs.Insert(Pair(key, value), index); }
    int Append(const K& key, const V& value) { return Insert(key, value, m_Pairs.Size()); }

    // Removes the first pair with this key (later pairs move down, order kept); nothing when
    // the key is absent.
    void Erase(const K& key) { m_Pairs.Erase(Find(key)); }

    // Index of the first pair with this key, or -1.
    int Find(const K& key) const {
        for (int i = 0; i < m_Pairs.Size(); ++i)
            if (BUtlMapKeyEqual<K>::Equal(m_Pairs[i].first, key)) return i;
        return -1;
    }

    // Pairs in storage order, for walking the map.
    Pair& PairAt(int i) { return m_Pairs[i]; }
    const Pair& PairAt(int i) const { return m_Pairs[i]; }

    bool Reserve(int n) { return m_Pairs.Reserve(n); }
    // Resets every pair to a default pair; the storage is kept.
    void Clear() { m_Pairs.clear(); }
    int Size() const { return m_Pairs.Size(); }
    int size() const { return m_Pairs.Size(); }
    int Capacity() const { return m_Pairs.Capacity(); }

private:
    BUtlObjectVector<Pair> m_Pairs;
};
