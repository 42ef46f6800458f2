// Drawables whose shape follows a pose of a skeleton: the base of skinned meshes, compound meshes
// and composite drawables. The drawable holds its skeleton and, once asked for, a pose; animation
// controllers write that pose, and displaying the drawable draws it in that posture.
#pragma once

#include "tDrawable.h"

class tPose;
class tSkeleton;

// Anything that owns a pose others may read or write.
class tPosable {
public:
    virtual tPose* GetPose() = 0;

protected:
    ~tPosable() = default;
};

class tDrawablePose : public tDrawable, public tPosable {
public:
    tDrawablePose() = default;
    // Releases the pose. The skeleton is held and released by the derived classes.
    ~tDrawablePose() override;

    // Asks for the pose first when there is none yet, then draws it.
    void Display() override;
    // Draws the drawable in that pose at the matrix stack's current top.
    virtual void Display(tPose* pose) = 0;
    // Adds a reference to the new pose and releases the old one; several drawables may share one.
    virtual void SetPose(tPose* pose);
    // Without a pose, a new one of the skeleton (held with a reference); null without a skeleton
    // or memory.
    tPose* GetPose() override;
    virtual tSkeleton* GetSkeleton() { return skeleton; }

protected:
    tSkeleton* skeleton = nullptr;
    tPose* pose = nullptr;
};
