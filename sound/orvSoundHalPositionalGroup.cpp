/*
 * Stores one sound source's settings and keeps the list of entities that follow it. The list runs
 * through link fields inside the entities, so adding and removing allocate nothing, and the group
 * takes no ownership. Setters only change the stored inputs; the outputs follow at the listener's
 * next pass, which then calls UpdatePositionalSettings.
 */
#include "orvSoundHalPositionalGroup.h"

IOrvSoundHalPositionalGroup* orvSoundHalPositionalGroupCreate(int allocator) {
    return orvSoundObjectCreate<orvSoundHalPositionalGroup>("orvSoundHalPositionalGroup", allocator);
}

// Voices hold their group, so none is left in the list here.
orvSoundHalPositionalGroup::~orvSoundHalPositionalGroup() {
    while (m_pEntityHead) RemovePositionalEntity(m_pEntityHead);
}

// The entity must not be in a list already, because its links are overwritten.
void orvSoundHalPositionalGroup::AddPositionalEntity(orvSoundHalPositionalEntity* entity) {
    if (!entity) return;
    entity->m_pPositionalPrevious = nullptr;
    entity->m_pPositionalNext = m_pEntityHead;
    if (m_pEntityHead) m_pEntityHead->m_pPositionalPrevious = entity;
    m_pEntityHead = entity;
}

void orvSoundHalPositionalGroup::RemovePositionalEntity(orvSoundHalPositionalEntity* entity) {
    if (!entity) return;
    if (entity->m_pPositionalPrevious) {
        entity->m_pPositionalPrevious->m_pPositionalNext = entity->m_pPositionalNext;
    } else if (m_pEntityHead == entity) {
        m_pEntityHead = entity->m_pPositionalNext;
    } else {
        return;  // not in this group
    }
    if (entity->m_pPositionalNext) entity->m_pPositionalNext->m_pPositionalPrevious = entity->m_pPositionalPrevious;
    // Clearing the links makes a second removal harmless: with no previous entity and not at the
    // head, it returns early.
    entity->m_pPositionalNext = entity->m_pPositionalPrevious = nullptr;
}

void orvSoundHalPositionalGroup::UpdatePositionalSettings() {
    // The next link is read after the call, so an entity must not remove itself in its callback:
    // its cleared link would end the walk early.
    for (orvSoundHalPositionalEntity* e = m_pEntityHead; e; e = e->m_pPositionalNext) e->OnApplyPositionalSettings();
}

void orvSoundHalPositionalGroup::SetCone(const orvSoundVector& direction, float insideAngle, float outsideAngle,
                                         float outsideVolume) {
    m_Information.coneDirection = direction;
    m_Information.coneInsideAngle = insideAngle;
    m_Information.coneOutsideAngle = outsideAngle;
    m_Information.coneOutsideVolume = outsideVolume;
}

// The listener applies no roll-off for a minimum of 0 or below the minimum distance, and none
// further beyond the maximum.
void orvSoundHalPositionalGroup::SetDistances(float minimum, float maximum) {
    m_Information.minimumDistance = minimum;
    m_Information.maximumDistance = maximum;
}

void orvSoundHalPositionalGroup::SetAttenuations(float both, float direct) {
    m_Information.attenuationBoth = both;
    m_Information.attenuationDirect = direct;
}
