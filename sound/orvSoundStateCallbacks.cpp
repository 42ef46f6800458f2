/*
 * Stores pairs of function and user pointer as wrappers in a reference-counted list and calls them
 * on a state change. Create must succeed first, since without a list the other methods do nothing.
 * Destroy drops the list, but a Notify under way keeps its own hold on it until the round ends.
 */
#include "orvSoundStateCallbacks.h"

namespace {

IOrvWeakCallbackWrapper* Wrapper(IRefCount* entry) { return static_cast<IOrvWeakCallbackWrapper*>(entry); }

orvSoundStateCallback Function(IOrvWeakCallbackWrapper* wrapper) {
    return reinterpret_cast<orvSoundStateCallback>(wrapper->GetWeakInterface());
}

}  // namespace

bool orvSoundStateCallbacks::Create(int allocator, bool chunkedArray, unsigned int chunk) {
    IOrvObjectList* list = nullptr;
    if (chunkedArray) {
        orvObjectDynamicArrayCreate(&list, allocator);
    } else {
        orvObjectListCreate(&list, allocator);
    }
    if (!list) return false;
    if (chunk) list->Initialize(chunk);
    m_xList = list;
    // m_xList holds its own reference now, so the creator's is given back.
    list->Release();
    return true;
}

void orvSoundStateCallbacks::Register(orvSoundStateCallback callback, void* user, int allocator) {
    if (!m_xList || !callback) return;
    IOrvWeakCallbackWrapper* wrapper = nullptr;
    orvWeakCallbackWrapperCreate(&wrapper, allocator);
    if (!wrapper) return;
    wrapper->SetWeakInterface(reinterpret_cast<void*>(callback));
    wrapper->SetUserData(user);
    m_xList->AddObject(wrapper);
    wrapper->Release();
}

void orvSoundStateCallbacks::Unregister(orvSoundStateCallback callback, void* user) {
    if (!m_xList) return;
    for (unsigned int i = 0; i < m_xList->GetSize(); ++i) {
        IOrvWeakCallbackWrapper* wrapper = Wrapper(m_xList->GetAt(i));
        // Both must match, and one call removes one entry: a pair registered twice needs two
        // calls.
        if (wrapper && Function(wrapper) == callback && wrapper->GetUserData() == user) {
            m_xList->RemoveObject(wrapper);
            return;
        }
    }
}

void orvSoundStateCallbacks::Notify(int state) {
    if (!m_xList) return;
    ref<IOrvObjectList> list = m_xList;
    for (unsigned int i = 0; i < list->GetSize(); ++i) {
        // Holds the wrapper while its callback runs, because the callback may unregister itself.
        ref<IOrvWeakCallbackWrapper> wrapper = Wrapper(list->GetAt(i));
        if (wrapper) Function(wrapper)(wrapper->GetUserData(), state);
    }
}
