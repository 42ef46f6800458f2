/*
 * Keeps the updatable objects in one intrusive doubly linked list, which the sound system's
 * service walks from the head. Membership has no flag of its own: it is read from the links and
 * the head. Joining and leaving set s_ListWasChanged, which tells UpdateList during a walk that
 * its current pointer may be stale.
 */
#include "orvSoundObject.h"

int orvSoundObject::s_SoundObjectCount = 0;
const char* orvSoundObject::s_SoundObjectName = nullptr;

orvSoundUpdatableObject* orvSoundUpdatableObject::s_pOrvSoundUpdateHead = nullptr;
bool orvSoundUpdatableObject::s_Updating = false;
bool orvSoundUpdatableObject::s_ListWasChanged = false;
unsigned int orvSoundUpdatableObject::s_UpdatingCount = 0;
unsigned int orvSoundUpdatableObject::s_UpdatableCount = 0;

void orvSoundUpdatableObject::JoinUpdateList() {
    // Pushing the head a second time would make it its own successor, and the walk would never
    // end.
    if (IsInUpdateList()) return;
    m_pUpdateNext = s_pOrvSoundUpdateHead;
    m_pUpdatePrevious = nullptr;
    if (s_pOrvSoundUpdateHead) s_pOrvSoundUpdateHead->m_pUpdatePrevious = this;
    s_pOrvSoundUpdateHead = this;
    ++s_UpdatingCount;
    s_ListWasChanged = true;
}

void orvSoundUpdatableObject::LeaveUpdateList() {
    if (!IsInUpdateList()) return;
    if (m_pUpdatePrevious) {
        m_pUpdatePrevious->m_pUpdateNext = m_pUpdateNext;
    } else {
        s_pOrvSoundUpdateHead = m_pUpdateNext;
    }
    if (m_pUpdateNext) m_pUpdateNext->m_pUpdatePrevious = m_pUpdatePrevious;
    m_pUpdateNext = m_pUpdatePrevious = nullptr;
    --s_UpdatingCount;
    s_ListWasChanged = true;
}

void orvSoundUpdatableObject::UpdateList(unsigned int elapsedMilliseconds) {
    s_Updating = true;
    // Forgets changes made before the walk, which need no restart.
    s_ListWasChanged = false;
    orvSoundUpdatableObject* object = s_pOrvSoundUpdateHead;
    while (object) {
        object->Update(elapsedMilliseconds);
        // The object may have left the list or been destroyed: only the head is safe then.
        if (s_ListWasChanged) {
            s_ListWasChanged = false;
            object = s_pOrvSoundUpdateHead;
        } else {
            object = object->m_pUpdateNext;
        }
    }
    s_Updating = false;
}
