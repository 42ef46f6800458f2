// Lists of counted objects (one reference per entry) and weak wrappers, which carry a pointer
// without counting what it points at.
#pragma once

#include "orvObject.h"

// Objects are handed out without an added reference. The same object may be added more than once;
// removal takes the first entry holding exactly that pointer.
class IOrvObjectList : public IRefCount {
public:
    virtual void AddObject(IRefCount* object) = 0;
    virtual void RemoveObject(IRefCount* object) = 0;
    // The object at the cursor, moving the cursor past it; null at the end.
    virtual IRefCount* GetNext() = 0;
    // Cursor back to the first entry.
    virtual void Reset() = 0;
    // The i-th object, or null when there are not that many.
    virtual IRefCount* GetAt(unsigned int i) = 0;
    virtual unsigned int GetSize() = 0;
    virtual void RemoveAll() = 0;
    // Linked list: a node pool of n nodes that chains further pools of n when full.
    // Chunked array: chunks of n slots; called before the first AddObject.
    virtual void Initialize(unsigned int n) = 0;
};

class IOrvWeakCallbackWrapper : public IRefCount {
public:
    virtual void SetWeakInterface(void* object) = 0;
    virtual void* GetWeakInterface() = 0;
    virtual void SetUserData(void* user) = 0;
    virtual void* GetUserData() = 0;
};

class IOrvWeakInterfaceWrapper : public IRefCount {
public:
    virtual void SetWeakInterface(void* object) = 0;
    virtual void* GetWeakInterface() = 0;
};

// Linked list. GetAt moves the shared cursor onto the i-th node (so a following GetNext gives the
// same object again); walking forward from the cursor costs one step per index.
void orvObjectListCreate(IOrvObjectList** out, int allocator);
// Chunked array that reuses emptied slots; GetAt counts taken slots in chunk order and leaves the
// cursor alone; after RemoveAll, GetNext gives null until Reset.
void orvObjectDynamicArrayCreate(IOrvObjectList** out, int allocator);
void orvWeakCallbackWrapperCreate(IOrvWeakCallbackWrapper** out, int allocator);
void orvWeakInterfaceWrapperCreate(IOrvWeakInterfaceWrapper** out, int allocator);
