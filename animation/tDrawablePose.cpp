/*
 * Creates the pose on first demand and keeps one reference on the current one.
 */
#include "tDrawablePose.h"

#include "tPose.h"
#include "tSkeleton.h"

tDrawablePose::~tDrawablePose() {
    if (pose) pose->Release();
}

void tDrawablePose::Display() {
    if (!pose) GetPose();
    Display(pose);
}

void tDrawablePose::SetPose(tPose* newPose) {
    // Adding first keeps a pose alive when it is set again.
    if (newPose) newPose->AddRef();
    if (pose) pose->Release();
    pose = newPose;
}

tPose* tDrawablePose::GetPose() {
    if (!pose && skeleton) {
        pose = skeleton->NewPose();
        if (pose) pose->AddRef();
    }
    return pose;
}
