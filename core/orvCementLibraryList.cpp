/*
 * Keeps a drive's search list in order of falling priority. AddNode is the one place that picks a
 * position: adding and re-sorting both end there, while removal and re-sorting share Unlink. Nodes
 * keep plain pointers to their archives, so an archive has to be removed before it is destroyed.
 */
#include "orvCementLibrary.h"

bool orvCementLibraryList::AddLibrary(orvCementLibraryList** head, orvCementLibrary* library, int allocator) {
    auto* node = new (allocator) orvCementLibraryList(library);
    if (!node) return false;
    AddNode(head, node);
    return true;
}

void orvCementLibraryList::AddNode(orvCementLibraryList** head, orvCementLibraryList* node) {
    node->m_Previous = node->m_Next = nullptr;
    if (!*head) {
        *head = node;
        return;
    }
    orvCementLibraryPriority priority = node->GetPriority();
    orvCementLibraryList* at = *head;
    orvCementLibraryList* last = nullptr;
    // Equal priorities are passed over: adding a 3 to 5, 3, 1 lands it between 3 and 1.
    while (at && at->GetPriority() >= priority) {
        last = at;
        at = at->m_Next;
    }
    node->m_Previous = last;
    node->m_Next = at;
    if (at) at->m_Previous = node;
    if (last) {
        last->m_Next = node;
    } else {
        *head = node;
    }
}

orvCementLibraryList* orvCementLibraryList::Unlink(orvCementLibraryList** head, orvCementLibrary* library) {
    orvCementLibraryList* node = *head;
    while (node && node->m_Library != library) node = node->m_Next;
    if (!node) return nullptr;
    if (node->m_Previous) {
        node->m_Previous->m_Next = node->m_Next;
    } else {
        *head = node->m_Next;
    }
    if (node->m_Next) node->m_Next->m_Previous = node->m_Previous;
    node->m_Previous = node->m_Next = nullptr;
    return node;
}

void orvCementLibraryList::RemoveLibrary(orvCementLibraryList** head, orvCementLibrary* library) {
    // A null archive would match the drive's own node and take it off the list.
    if (!library) return;
    if (orvCementLibraryList* node = Unlink(head, library)) node->Release();
}

void orvCementLibraryList::VerifyPriority(orvCementLibraryList** head, orvCementLibrary* library) {
    if (!library) return;
    // The node goes behind others of its new priority.
    if (orvCementLibraryList* node = Unlink(head, library)) AddNode(head, node);
}

void orvCementLibraryList::KillList(orvCementLibraryList** head) {
    while (orvCementLibraryList* node = *head) {
        *head = node->m_Next;
        // The head has already moved on, because this release may delete the node.
        node->Release();
    }
}
