// Pushes that a full matrix stack may refuse: drawing code checks them, so that it neither draws
// at the wrong level nor pops what it did not push.
#pragma once
#include "tMatrixStack.h"

namespace m3d {

// Pushes the stack; false when the push was refused (a full stack keeps its top where it was).
inline bool PushAccepted(tMatrixStack* stack) {
    const tMatrixStack::Matrix* before = stack->GetMatrix();
    stack->Push();
    return stack->GetMatrix() != before;
}

// Whether the stack has room for `levels` more pushes, found by making them and popping again.
inline bool HasRoom(tMatrixStack* stack, int levels) {
    int pushed = 0;
    while (pushed < levels && PushAccepted(stack)) ++pushed;
    for (int i = 0; i < pushed; ++i) stack->Pop();
    return pushed == levels;
}

}  // namespace m3d
