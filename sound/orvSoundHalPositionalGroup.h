// Positional groups: sound sources placed in 3D, each with its own position, velocity, cone and
// distances, to which voices attach. Once per frame the listener computes each group's outputs
// (volume, pan, front-back and pitch factors, aux send) and the group tells its voices to
// recompute their mix and pitch.
#pragma once
#include <cstdint>

#include "orvSoundObject.h"

struct orvSoundVector {
    float x, y, z;
};

// One group's inputs (set through the group) and the outputs the listener writes.
struct orvSoundHalPositionalInformation {
    orvSoundVector position = {0.0f, 0.0f, 0.0f};
    orvSoundVector velocity = {0.0f, 0.0f, 0.0f};  // units per second
    orvSoundVector coneDirection = {0.0f, 0.0f, 1.0f};
    float coneInsideAngle = 360.0f;  // degrees
    float coneOutsideAngle = 360.0f;
    float coneOutsideVolume = 1.0f;
    float minimumDistance = 1.0f;
    float maximumDistance = 1.0e9f;
    // 0 none: the voice multiplies its direct sound and its aux send (both) or only its direct
    // sound (direct) by 1 minus the attenuation.
    float attenuationBoth = 0.0f;
    float attenuationDirect = 0.0f;

    uint32_t auxSend = 0xFFFFFFFFu;  // none
    float volumeFactor = 1.0f;
    float panFactor = 0.0f;
    float frontBackFactor = 0.0f;
    float pitchFactor = 1.0f;
};

// What attaches to a group (a voice): linked into the group's list of entities.
class orvSoundHalPositionalEntity {
public:
    // The group's outputs have changed.
    virtual void OnApplyPositionalSettings() = 0;

    orvSoundHalPositionalEntity* m_pPositionalNext = nullptr;
    orvSoundHalPositionalEntity* m_pPositionalPrevious = nullptr;

protected:
    ~orvSoundHalPositionalEntity() = default;
};

class IOrvSoundHalPositionalGroup : public IRefCount {
public:
    // Pushes the entity first in the group's list; RemovePositionalEntity unlinks it.
    virtual void AddPositionalEntity(orvSoundHalPositionalEntity* entity) = 0;
    virtual void RemovePositionalEntity(orvSoundHalPositionalEntity* entity) = 0;
    // Tells every entity that the outputs have changed.
    virtual void UpdatePositionalSettings() = 0;
    // The inputs and outputs; the listener's pass writes the outputs.
    virtual orvSoundHalPositionalInformation* GetPositionalInformation() = 0;
    virtual void SetPosition(const orvSoundVector& position) = 0;
    virtual void SetVelocity(const orvSoundVector& velocity) = 0;
    virtual void SetCone(const orvSoundVector& direction, float insideAngle, float outsideAngle, float outsideVolume) = 0;
    virtual void SetDistances(float minimum, float maximum) = 0;
    virtual void SetAttenuations(float both, float direct) = 0;
};

class orvSoundHalPositionalGroup final : public orvLinkedClass<orvSoundHalPositionalGroup>,
                                         public IOrvSoundHalPositionalGroup,
                                         public orvSoundObject {
public:
    ORV_IMPLEMENT_REFCOUNT
    ~orvSoundHalPositionalGroup() override;

    void AddPositionalEntity(orvSoundHalPositionalEntity* entity) override;
    void RemovePositionalEntity(orvSoundHalPositionalEntity* entity) override;
    void UpdatePositionalSettings() override;
    orvSoundHalPositionalInformation* GetPositionalInformation() override { return &m_Information; }
    void SetPosition(const orvSoundVector& position) override { m_Information.position = position; }
    void SetVelocity(const orvSoundVector& velocity) override { m_Information.velocity = velocity; }
    void SetCone(const orvSoundVector& direction, float insideAngle, float outsideAngle, float outsideVolume) override;
    void SetDistances(float minimum, float maximum) override;
    void SetAttenuations(float both, float direct) override;

private:
    orvSoundHalPositionalInformation m_Information;
    orvSoundHalPositionalEntity* m_pEntityHead = nullptr;
};

IOrvSoundHalPositionalGroup* orvSoundHalPositionalGroupCreate(int allocator);
