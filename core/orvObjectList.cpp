/*
 * Implements two containers of counted objects behind one interface, plus small wrappers that
 * carry uncounted pointers. The linked list keeps insertion order and takes its nodes from a
 * memory pool once Initialize has made one, otherwise singly from the allocator. The array stores
 * pointers in fixed-size chunks, refills emptied slots and needs Initialize before it can hold
 * anything. Both keep one cursor inside the object, so two loops over the same container disturb
 * each other. Both also update their own links and counts before releasing a removed object, since
 * that release can run foreign code.
 */
#include "orvObjectList.h"

#include <cstring>
#include <new>

#include "orvMemory.h"
#include "orvMemoryPool.h"

namespace {

// ---- linked list ----

class orvObjectListNode : public orvBaseObject {
public:
    // Holds the list's reference on the object: assignment adds it and the node's destructor
    // releases it.
    ref<IRefCount> m_Object;
    orvObjectListNode* m_Next = nullptr;
    bool m_Pooled = false;  // taken from the node pool rather than singly from the allocator
};

class orvObjectList final : public IOrvObjectList, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT

    ~orvObjectList() override {
        // Nodes go back to the pool first; the list's own reference is then the last one, and
        // releasing it frees the pool.
        RemoveAll();
        if (m_Pool) m_Pool->Release();
    }

    // Appends at the end. When no node can be had the object is dropped silently, which shows only
    // in GetSize. A null object is stored and counted, unlike in the array.
    void AddObject(IRefCount* object) override {
        orvObjectListNode* node = NewNode();
        if (!node) return;
        node->m_Object = object;
        if (m_Last) {
            m_Last->m_Next = node;
        } else {
            m_First = node;
        }
        m_Last = node;
        ++m_Count;
        // Adding rewinds the cursor, so a GetNext loop that adds objects starts over from the
        // first entry.
        Reset();
    }

    // Unlinks the first match; an object that is not in the list changes nothing, not even the
    // cursor.
    void RemoveObject(IRefCount* object) override {
        orvObjectListNode* prev = nullptr;
        orvObjectListNode* node = m_First;
        while (node && node->m_Object.Get() != object) {
            prev = node;
            node = node->m_Next;
        }
        if (!node) return;
        if (prev) {
            prev->m_Next = node->m_Next;
        } else {
            m_First = node->m_Next;
        }
        // When the only node goes, prev is null and both ends become null.
        if (m_Last == node) m_Last = prev;
        --m_Count;
        // The cursor may stand on the node about to be freed, so it is rewound before the
        // deletion.
        Reset();
        // Comes last because it releases the object, whose destructor may call back into the list.
        DeleteNode(node);
    }

    IRefCount* GetNext() override {
        if (!m_Cursor) return nullptr;
        IRefCount* object = m_Cursor->m_Object;
        m_Cursor = m_Cursor->m_Next;
        ++m_CursorIndex;
        return object;
    }

    void Reset() override {
        m_Cursor = m_First;
        m_CursorIndex = 0;
    }

    // Walks on from the cursor when it can. With five entries and the cursor at 3, GetAt(4) takes
    // one step, while GetAt(1) rewinds and then takes one step.
    IRefCount* GetAt(unsigned int i) override {
        if (i >= m_Count) return nullptr;
        // An index equal to m_Count means GetNext ran off the end and the cursor is null, so
        // walking must restart.
        if (m_CursorIndex >= m_Count || m_CursorIndex > i) Reset();
        while (m_CursorIndex < i) {
            m_Cursor = m_Cursor->m_Next;
            ++m_CursorIndex;
        }
        return m_Cursor->m_Object;
    }

    unsigned int GetSize() override { return m_Count; }

    void RemoveAll() override {
        // Detached first, so a release that reaches back into the list finds it empty.
        orvObjectListNode* node = m_First;
        m_First = m_Last = m_Cursor = nullptr;
        m_Count = m_CursorIndex = 0;
        while (node) {
            // Read before DeleteNode, which gives the node's memory back.
            orvObjectListNode* next = node->m_Next;
            DeleteNode(node);
            node = next;
        }
    }

    // Only the first successful call has an effect. After Initialize(16) the 17th node makes the
    // pool chain another 16. If the pool object cannot be allocated, nodes keep coming singly from
    // the allocator.
    void Initialize(unsigned int n) override {
        if (m_Pool || n == 0) return;
        orvMemoryCreatePool(&m_Pool, sizeof(orvObjectListNode), n, n, false, orvMemoryDebugLevel_None, m_Allocator);
    }

private:
    orvObjectListNode* NewNode() {
        void* memory = m_Pool ? m_Pool->GetMemory() : orvMemoryAlloc(m_Allocator, sizeof(orvObjectListNode));
        if (!memory) return nullptr;
        auto* node = new (memory) orvObjectListNode();
        // Recorded per node because Initialize may be called when the list already holds nodes
        // from the allocator; DeleteNode must return each one to where it came from.
        node->m_Pooled = m_Pool != nullptr;
        return node;
    }

    void DeleteNode(orvObjectListNode* node) {
        // Copied out first, since the node's members are gone once its destructor has run.
        bool pooled = node->m_Pooled;
        node->~orvObjectListNode();
        if (pooled) {
            m_Pool->FreeMemory(node);
        } else {
            orvMemoryFree(m_Allocator, node);
        }
    }

    unsigned int m_Count = 0;
    // Index of the node at m_Cursor; equals m_Count when m_Cursor has run off the end and is null.
    unsigned int m_CursorIndex = 0;
    orvObjectListNode* m_First = nullptr;
    orvObjectListNode* m_Last = nullptr;
    orvObjectListNode* m_Cursor = nullptr;
    IOrvMemoryPool* m_Pool = nullptr;
};

// ---- chunked array ----

struct orvObjectArrayChunk {
    IRefCount** m_Slots;
    orvObjectArrayChunk* m_Next;
};

class orvObjectDyanamicArray final : public IOrvObjectList, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT

    ~orvObjectDyanamicArray() override {
        // Releases the objects while their slots still exist; after that the chunks hold nothing
        // and can be freed.
        RemoveAll();
        for (orvObjectArrayChunk* c = m_First; c;) {
            orvObjectArrayChunk* next = c->m_Next;
            orvMemoryFree(m_Allocator, static_cast<void*>(c->m_Slots));
            orvMemoryFree(m_Allocator, c);
            c = next;
        }
    }

    // Takes the first empty slot, so order is not insertion order after a removal: from A, B, C,
    // removing B and adding D gives A, D, C. The cursor is left alone.
    void AddObject(IRefCount* object) override {
        // An empty slot is a null pointer, so a null object cannot be held; without Initialize
        // there is no room.
        if (!object || m_ChunkSize == 0) return;
        orvObjectArrayChunk* last = nullptr;
        for (orvObjectArrayChunk* c = m_First; c; c = c->m_Next) {
            for (unsigned int i = 0; i < m_ChunkSize; ++i) {
                if (!c->m_Slots[i]) {
                    Put(c, i, object);
                    return;
                }
            }
            last = c;
        }
        // Every slot is taken, or the first chunk could not be allocated in Initialize and is
        // tried again here.
        orvObjectArrayChunk* chunk = NewChunk();
        if (!chunk) return;
        if (last) {
            last->m_Next = chunk;
        } else {
            m_First = chunk;
        }
        Put(chunk, 0, object);
    }

    // Chunks stay allocated when they empty, so the cursor remains valid and removing inside a
    // GetNext loop is possible.
    void RemoveObject(IRefCount* object) override {
        for (orvObjectArrayChunk* c = m_First; c; c = c->m_Next) {
            for (unsigned int i = 0; i < m_ChunkSize; ++i) {
                if (c->m_Slots[i] && c->m_Slots[i] == object) {
                    // Slot and count are settled before Release, whose effects may reach back into
                    // this array.
                    c->m_Slots[i] = nullptr;
                    --m_Count;
                    object->Release();
                    return;
                }
            }
        }
    }

    // Skips empty slots. With a chunk of four holding A and D at its ends, the first call returns
    // A, the second passes two empty slots and returns D.
    IRefCount* GetNext() override {
        while (m_Cursor) {
            while (m_CursorIndex < m_ChunkSize) {
                IRefCount* object = m_Cursor->m_Slots[m_CursorIndex++];
                if (object) {
                    // Steps to the next chunk right away. After the last slot of the last chunk
                    // the cursor is null, and a chunk added later is seen only after Reset.
                    if (m_CursorIndex == m_ChunkSize) {
                        m_Cursor = m_Cursor->m_Next;
                        m_CursorIndex = 0;
                    }
                    return object;
                }
            }
            m_Cursor = m_Cursor->m_Next;
            m_CursorIndex = 0;
        }
        return nullptr;
    }

    void Reset() override {
        m_Cursor = m_First;
        m_CursorIndex = 0;
    }

    IRefCount* GetAt(unsigned int i) override {
        if (i >= m_Count) return nullptr;
        unsigned int seen = 0;
        for (orvObjectArrayChunk* c = m_First; c; c = c->m_Next) {
            for (unsigned int k = 0; k < m_ChunkSize; ++k) {
                // seen advances only on taken slots, because the null test comes first. With A,
                // empty, C, index 1 gives C.
                if (c->m_Slots[k] && seen++ == i) return c->m_Slots[k];
            }
        }
        return nullptr;
    }

    unsigned int GetSize() override { return m_Count; }

    // Empties the slots but keeps the chunks for later additions; the destructor frees them.
    void RemoveAll() override {
        m_Count = 0;
        m_CursorIndex = 0;
        m_Cursor = nullptr;
        for (orvObjectArrayChunk* c = m_First; c; c = c->m_Next) {
            for (unsigned int i = 0; i < m_ChunkSize; ++i) {
                if (IRefCount* object = c->m_Slots[i]) {
                    c->m_Slots[i] = nullptr;
                    object->Release();
                }
            }
        }
    }

    // The chunk size is fixed by the first valid call. The upper bound keeps the byte count in
    // NewChunk within 32 bits: with 4-byte pointers k may be at most 0x3FFFFFFF.
    void Initialize(unsigned int k) override {
        if (m_ChunkSize || k == 0 || k > 0xFFFFFFFFu / sizeof(IRefCount*)) return;
        m_ChunkSize = k;
        m_First = NewChunk();
        Reset();
    }

private:
    void Put(orvObjectArrayChunk* chunk, unsigned int i, IRefCount* object) {
        chunk->m_Slots[i] = object;
        object->AddRef();
        ++m_Count;
    }

    // Returns a chunk with both its allocations made, or null with neither kept.
    orvObjectArrayChunk* NewChunk() {
        auto* chunk = static_cast<orvObjectArrayChunk*>(orvMemoryAlloc(m_Allocator, sizeof(orvObjectArrayChunk)));
        if (!chunk) return nullptr;
        unsigned int bytes = m_ChunkSize * static_cast<unsigned int>(sizeof(IRefCount*));
        chunk->m_Slots = static_cast<IRefCount**>(orvMemoryAlloc(m_Allocator, bytes));
        if (!chunk->m_Slots) {
            orvMemoryFree(m_Allocator, chunk);
            return nullptr;
        }
        // Zeroed slots are what AddObject and GetNext take as empty.
        std::memset(static_cast<void*>(chunk->m_Slots), 0, bytes);
        chunk->m_Next = nullptr;
        return chunk;
    }

    orvObjectArrayChunk* m_First = nullptr;
    orvObjectArrayChunk* m_Cursor = nullptr;
    unsigned int m_ChunkSize = 0;
    unsigned int m_Count = 0;
    unsigned int m_CursorIndex = 0;
};

// ---- weak wrappers ----

class orvWeakCallbackWrapper final : public IOrvWeakCallbackWrapper, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT
    void SetWeakInterface(void* object) override { m_Interface = object; }
    void* GetWeakInterface() override { return m_Interface; }
    void SetUserData(void* user) override { m_User = user; }
    void* GetUserData() override { return m_User; }

private:
    void* m_Interface = nullptr;
    void* m_User = nullptr;
};

class orvWeakInterfaceWrapper final : public IOrvWeakInterfaceWrapper, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT
    void SetWeakInterface(void* object) override { m_Interface = object; }
    void* GetWeakInterface() override { return m_Interface; }

private:
    void* m_Interface = nullptr;
};

}  // namespace

// The caller receives the initial reference. *out becomes null when the allocation fails, and the
// same goes for the three creators below.
void orvObjectListCreate(IOrvObjectList** out, int allocator) {
    if (out) *out = new (allocator) orvObjectList();
}
void orvObjectDynamicArrayCreate(IOrvObjectList** out, int allocator) {
    if (out) *out = new (allocator) orvObjectDyanamicArray();
}
void orvWeakCallbackWrapperCreate(IOrvWeakCallbackWrapper** out, int allocator) {
    if (out) *out = new (allocator) orvWeakCallbackWrapper();
}
void orvWeakInterfaceWrapperCreate(IOrvWeakInterfaceWrapper** out, int allocator) {
    if (out) *out = new (allocator) orvWeakInterfaceWrapper();
}
