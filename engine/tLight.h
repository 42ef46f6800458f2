// Lights: entities that program one of the render context's hardware light slots. A view
// activates each of its lights on a device slot while it renders; from then on every change to
// the light is sent to the device at once, and nothing is sent while the light is inactive.
// Light groups are named lists of lights that replace a view's lights in one call.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "mddiTypes.h"
#include "tEntity.h"

class tView;

class tLight : public tEntity {
public:
    typedef OrvanicMathLibrary::Vector Vector;

    // Takes the device slot and sends everything to it.
    virtual void Activate(unsigned int slot);
    // Switches the device slot off (when it has one) and gives it up.
    virtual void Deactivate();
    // Sends everything to the device slot while active; nothing otherwise.
    virtual void Update() = 0;

    void SetColour(mddiColour colour);
    void Enable(bool on);

    mddiColour GetColour() const { return colour; }
    int GetSlot() const { return slot; }
    bool IsActive() const { return active; }
    bool IsEnabled() const { return enabled; }

protected:
    tLight() = default;
    // Enable, type and colour: the start of every kind's update.
    void SendCommon(mddiLightType type);

    mddiColour colour = 0xFFFFFFFFu;
    int32_t slot = -1;
    bool active = false;
    bool enabled = true;
};

class tDirectionalLight : public tLight {
public:
    // Stores the direction made unit length.
    void SetDirection(float x, float y, float z);
    const Vector& GetDirection() const { return direction; }
    void Update() override;

private:
    Vector direction{0.0f, 0.0f, 1.0f};
};

class tPointLight : public tLight {
public:
    void SetPosition(float x, float y, float z);
    void SetAttenuation(float constant, float linear, float quadratic);
    const Vector& GetPosition() const { return position; }
    void GetAttenuation(float* constant, float* linear, float* quadratic) const;
    float GetRange() const { return range; }
    void Update() override;

private:
    Vector position{0.0f, 0.0f, 1.0f};
    float attenuation[3] = {1.0f, 0.0f, 0.0f};
    float range = 1000000.0f;
};

class tSpotLight : public tLight {
public:
    tSpotLight();

    // Stored as given, not normalised.
    void SetDirection(float x, float y, float z);
    void SetPosition(float x, float y, float z);
    void SetRange(float range);
    void SetAttenuation(float constant, float linear, float quadratic);
    void SetCone(float phi, float theta, float falloff);
    const Vector& GetDirection() const { return direction; }
    const Vector& GetPosition() const { return position; }
    float GetRange() const { return range; }
    void GetAttenuation(float* constant, float* linear, float* quadratic) const;
    void GetCone(float* phi, float* theta, float* falloff) const;
    void Update() override;

private:
    Vector direction{0.0f, 0.0f, 1.0f};
    Vector position{0.0f, 0.0f, 1.0f};
    float attenuation[3] = {1.0f, 0.0f, 0.0f};
    float range = 1000000.0f;
    float cone[3];  // phi, theta, falloff
};

class tLightGroup : public tEntity {
public:
    tLightGroup() = default;
    // Releases the lights.
    ~tLightGroup() override;

    // Room for count lights, all empty; false when it cannot be allocated (the group is then
    // empty).
    bool SetNumLights(int count);
    // Takes a reference on the light (null leaves the entry empty).
    void SetLight(int index, tLight* light);
    int GetNumLights() const { return count; }
    tLight* GetLight(int index) const { return index >= 0 && index < count ? lights[index] : nullptr; }

    // Empties the view's lights, then adds the group's lights in order, passing over empty entries.
    void SetViewLights(tView* view);

private:
    int32_t count = 0;
    tLight** lights = nullptr;  // one reference on each light held
};
