#include "DisplayList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "tContext.h"
#include "tDrawable.h"
#include "tMatrixStack.h"
#include "tPlatform.h"

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;

namespace {

tMatrixStack* TheMatrixStack() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    return context ? context->GetMatrixStack(M3D_MATRIX_WORLD) : nullptr;
}

}  // namespace

DisplayList::~DisplayList() {
    delete[] items;
    delete[] keys;
}

void DisplayList::SetSize(int n) {
    delete[] items;
    delete[] keys;
    items = nullptr;
    keys = nullptr;
    capacity = 0;
    if (n > 0) {
        items = new (std::nothrow) DisplayListDrawable*[static_cast<unsigned int>(n)]();
        keys = new (std::nothrow) Keyed[static_cast<unsigned int>(n)];
        if (items && keys) {
            capacity = n;
        } else {
            delete[] items;
            delete[] keys;
            items = nullptr;
            keys = nullptr;
        }
    }
    // Slots past the new room are gone; the ones kept are empty.
    count = std::min(count, capacity);
}

void DisplayList::Add(DisplayListDrawable* entry) {
    if (count < capacity) items[count++] = entry;
}

void DisplayList::Purge() {
    for (int i = 0; i < count; ++i) items[i] = nullptr;
    count = 0;
}

void DisplayList::Sort() {
    tMatrixStack* stack = TheMatrixStack();
    if (!stack || count < 2) return;
    // An entry's depth is element 14 of (its world matrix x the top): what a push, a multiply and
    // a read of the top would give, worked out here from the top's third column, so that finding
    // the order sends nothing to the device.
    const Matrix& top = *stack->GetMatrix();
    const float t2 = top.m[2], t6 = top.m[6], t10 = top.m[10], t14 = top.m[14];
    for (int i = 0; i < count; ++i) {
        DisplayListDrawable* entry = items[i];
        tDrawable* drawable = entry ? entry->GetDrawable() : nullptr;
        // Empty entries go last; so does a depth that is not a number, which would break the order.
        float depth = -std::numeric_limits<float>::infinity();
        if (drawable) {
            Vector at;
            if (const Matrix* world = entry->GetWorldMatrix()) {
                at = Vector(world->m[12], world->m[13], world->m[14]);
            } else {
                tSphere sphere;
                drawable->GetBoundingSphere(&sphere);
                at = sphere.centre;
            }
            const float z = at.x * t2 + at.y * t6 + at.z * t10 + t14;
            if (!std::isnan(z)) depth = z;
        }
        keys[i] = {depth, entry};
    }
    std::sort(keys, keys + count, [](const Keyed& a, const Keyed& b) { return a.depth > b.depth; });
    for (int i = 0; i < count; ++i) items[i] = keys[i].entry;
}

void DisplayList::Display() {
    tMatrixStack* stack = TheMatrixStack();
    if (stack) {
        Sort();
        for (int i = 0; i < count; ++i) {
            DisplayListDrawable* entry = items[i];
            tDrawable* drawable = entry ? entry->GetDrawable() : nullptr;
            if (!drawable || !m3d::PushAccepted(stack)) continue;
            if (Matrix* world = entry->GetWorldMatrix()) stack->Multiply(*world);
            drawable->Display();
            stack->Pop();
        }
    }
    Purge();
}

void DisplayList::Display(const Matrix& view) {
    tMatrixStack* stack = TheMatrixStack();
    // Without room for its own level the list draws nothing: its Load would replace the caller's
    // top and its Pop take the caller's level.
    if (stack && m3d::PushAccepted(stack)) {
        stack->Load(view);
        Sort();
        Matrix placed;
        for (int i = 0; i < count; ++i) {
            DisplayListDrawable* entry = items[i];
            tDrawable* drawable = entry ? entry->GetDrawable() : nullptr;
            if (!drawable || !m3d::PushAccepted(stack)) continue;
            if (Matrix* world = entry->GetWorldMatrix()) {
                placed.Mult(*world, view);
                stack->Load(placed);
            } else {
                stack->Load(view);
            }
            drawable->Display();
            stack->Pop();
        }
        stack->Pop();
    }
    Purge();
}
