/*
 * Draws a character whose parts follow one pose, and builds it from a scene-file chunk. The loader
 * finds the skeleton first, then makes elements from the list chunks and hands them to the
 * composite, which owns them and widens its box by them; the display list is sized last, from the
 * finished set. Drawing evaluates the pose once, passes it to the elements in order and holds
 * visible translucent ones back for the display list. Elements keep the pose as a plain pointer,
 * so it must outlive their use of it.
 */
#include "tCompositeDrawable.h"

#include <new>

#include "tMatrixStack.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tDebug.h"
#include "tEffect.h"
#include "tEntityTable.h"
#include "tFile.h"
#include "tPlatform.h"
#include "tPose.h"
#include "tSkeleton.h"

namespace {

typedef OrvanicMathLibrary::Matrix Matrix;
typedef OrvanicMathLibrary::Vector Vector;

constexpr float kLargest = 3.402823e38f;
constexpr int kFirstCapacity = 5;
constexpr int kGrowth = 2;

tMatrixStack* TheMatrixStack() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    return context ? context->GetMatrixStack(M3D_MATRIX_WORLD) : nullptr;
}

// Draws the drawable at the stack's top times the joint's world matrix (nothing past the pose's
// joints or on a full stack).
void DrawAtJoint(tDrawable* drawable, tPose* pose, int joint) {
    tMatrixStack* stack = TheMatrixStack();
    if (!drawable || !pose || !stack || joint < 0 || joint >= pose->GetNumJoints()) return;
    // Without an accepted push there is nothing to pop: going on to Pop would remove the caller's
    // matrix.
    if (!m3d::PushAccepted(stack)) return;
    stack->Multiply(pose->GetJoint(joint).world);
    drawable->Display();
    stack->Pop();
}

// Axis 0, 1 or 2 picks x, y or z, which relies on the three floats following one another in
// Vector. The ends are tested separately because in the empty box the first value, say 2, must
// become the low and the high at once.
void Widen(tBox3D& box, int axis, float value) {
    if (value < (&box.low.x)[axis]) (&box.low.x)[axis] = value;
    if (value > (&box.high.x)[axis]) (&box.high.x)[axis] = value;
}

}  // namespace

// ---- Elements ----

tCompositeDrawable::DrawableElement::~DrawableElement() {
    if (drawable) drawable->Release();
}

void tCompositeDrawable::DrawableElement::Display() {
    if (visible && pose) Draw(pose);
}

unsigned long long tCompositeDrawable::DrawableElement::GetUID() { return drawable ? drawable->GetUID() : 0; }

void tCompositeDrawable::DrawableElement::SetDrawable(tDrawable* d) {
    // The new reference is taken before the old one is dropped, so setting the drawable already
    // held cannot destroy it in between.
    if (d) d->AddRef();
    if (drawable) drawable->Release();
    drawable = d;
}

Matrix* tCompositeDrawable::DrawablePropElement::GetWorldMatrix() {
    return pose && joint >= 0 && joint < pose->GetNumJoints() ? &pose->GetJoint(joint).world : nullptr;
}

void tCompositeDrawable::DrawablePropElement::Draw(tPose* p) { DrawAtJoint(drawable, p, joint); }

// The base does nothing when hidden; an effect goes on to Draw, so that it is told it is hidden
// instead of keeping its last state.
void tCompositeDrawable::DrawableEffectElement::Display() {
    if (pose) Draw(pose);
}

void tCompositeDrawable::DrawableEffectElement::Draw(tPose* p) {
    // The loader takes only effects into an effect element.
    auto* effect = static_cast<tEffect*>(drawable);
    if (!effect) return;
    effect->SetVisibility(visible);
    if (visible) DrawAtJoint(effect, p, joint);
}

void tCompositeDrawable::DrawablePoseElement::SetPose(tPose* p) {
    pose = p;
    if (auto* posed = static_cast<tDrawablePose*>(drawable)) posed->SetPose(p);
}

void tCompositeDrawable::DrawablePoseElement::SetDrawable(tDrawable* d) {
    // Refusing other kinds here is what allows the static casts in SetPose and Draw.
    if (d && !dynamic_cast<tDrawablePose*>(d)) return;
    DrawableElement::SetDrawable(d);
}

void tCompositeDrawable::DrawablePoseElement::Draw(tPose* p) {
    if (auto* posed = static_cast<tDrawablePose*>(drawable)) posed->Display(p);
}

// ---- tCompositeDrawable ----

tCompositeDrawable::tCompositeDrawable() {
    boundingBox.low = Vector(kLargest, kLargest, kLargest);
    boundingBox.high = Vector(-kLargest, -kLargest, -kLargest);
    elements = new (std::nothrow) DrawableElement*[kFirstCapacity];
    // Capacity stays 0 when the allocation fails, which is how the loader learns of it.
    if (elements) capacity = kFirstCapacity;
}

tCompositeDrawable::~tCompositeDrawable() {
    for (int i = 0; i < elementCount; ++i) delete elements[i];
    delete[] elements;
    if (skeleton) skeleton->Release();
}

void tCompositeDrawable::SetSkeleton(tSkeleton* s) {
    if (!s || skeleton) return;
    skeleton = s;
    skeleton->AddRef();
}

bool tCompositeDrawable::AddElement(DrawableElement* element) {
    if (!element) return false;
    if (elementCount == capacity) {
        // Capacities run 5, 7, 9 and so on. The old array is freed after the copy, so a failed
        // allocation leaves the earlier elements in place; the element passed in is destroyed, and
        // the caller must not use it again.
        auto** grown = new (std::nothrow) DrawableElement*[static_cast<unsigned int>(capacity + kGrowth)];
        if (!grown) {
            delete element;
            return false;
        }
        for (int i = 0; i < elementCount; ++i) grown[i] = elements[i];
        delete[] elements;
        elements = grown;
        capacity += kGrowth;
    }
    elements[elementCount++] = element;
    GrowBox(element);
    return true;
}

void tCompositeDrawable::GrowBox(DrawableElement* element) {
    tDrawable* drawable = element->GetDrawable();
    if (!drawable) return;
    tBox3D box;
    drawable->GetBoundingBox(&box);
    // Effect elements derive from prop elements and so take the joint path as well; a posed
    // drawable has no single joint, and its box is joined as it stands.
    auto* prop = dynamic_cast<DrawablePropElement*>(element);
    if (!prop) {
        for (int a = 0; a < 3; ++a) {
            Widen(boundingBox, a, (&box.low.x)[a]);
            Widen(boundingBox, a, (&box.high.x)[a]);
        }
        return;
    }
    if (!skeleton || prop->GetJoint() < 0 || prop->GetJoint() >= skeleton->GetNumJoints()) return;
    // Rows i of scale(high) x R and scale(low) x R: row i of R scaled by the corner's value on i.
    const Matrix& R = skeleton->GetJoint(prop->GetJoint()).skeletonRestMatrix;
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a) {
            Widen(boundingBox, a, (&box.high.x)[i] * R.m[4 * i + a]);
            Widen(boundingBox, a, (&box.low.x)[i] * R.m[4 * i + a]);
        }
}

void tCompositeDrawable::SizeDisplayList() {
    int translucent = 0;
    // Each flag counts as 1. Hidden elements are included, since they can be shown later without
    // the list being sized again.
    for (int i = 0; i < elementCount; ++i) translucent += elements[i]->IsTranslucent();
    displayList.SetSize(translucent);
}

void tCompositeDrawable::SetPose(tPose* p) {
    tDrawablePose::SetPose(p);
    for (int i = 0; i < elementCount; ++i) elements[i]->SetPose(p);
}

// A linear search. An element without a drawable has UID 0, so 0 can match such an element.
tCompositeDrawable::DrawableElement* tCompositeDrawable::FindNode(unsigned long long uid) {
    for (int i = 0; i < elementCount; ++i)
        if (elements[i]->GetUID() == uid) return elements[i];
    return nullptr;
}

void tCompositeDrawable::Display(tPose* p) {
    if (!p) return;
    p->Evaluate(nullptr);
    for (int i = 0; i < elementCount; ++i) {
        DrawableElement* element = elements[i];
        // The pose given may differ from the one set before; it replaces the elements' pointer and
        // stays there after the call.
        element->SetPose(p);
        // A hidden translucent element goes to Display too. For props and posed drawables that
        // draws nothing, but an effect needs the call to pass on that it is hidden.
        if (element->IsTranslucent() && element->IsVisible()) displayList.Add(element);
        else element->Display();
    }
    // The list checks its own pushes: an entry without room is not drawn.
    if (displayList.GetCount() > 0) displayList.Display();
}

// ---- tCompositeDrawableLoader ----

namespace {

// The element of one element chunk, or null (with a warning where the file is at fault).
tCompositeDrawable::DrawableElement* ReadElement(tChunkFile* chunks, unsigned int id, tEntityStore* store,
                                                 tSkeleton* skeleton, const char* name) {
    tFile* file = chunks->GetFile();
    char drawableName[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(drawableName);
    const bool translucent = file->GetDWord() != 0;
    // Fields are read in file order. A posed drawable's chunk has no joint, so none is read there
    // and 0 stands in.
    const uint32_t joint = id == tCompositeDrawableLoader::POSE_ELEMENT_ID ? 0 : file->GetDWord();
    const unsigned long long uid = tEntity::MakeUID(drawableName);
    if (!store) return nullptr;
    tDrawable* drawable = nullptr;
    tCompositeDrawable::DrawableElement* element = nullptr;
    if (id == tCompositeDrawableLoader::POSE_ELEMENT_ID) {
        tSafeEntityCaster<tDrawablePose> caster;
        drawable = tSafeEntityCaster<tDrawablePose>::As(store->Find(caster, uid));
        if (drawable) element = new (std::nothrow) tCompositeDrawable::DrawablePoseElement();
    } else {
        if (id == tCompositeDrawableLoader::EFFECT_ELEMENT_ID) {
            tSafeEntityCaster<tEffect> caster;
            drawable = tSafeEntityCaster<tEffect>::As(store->Find(caster, uid));
            // The second search, for a drawable of any kind, tells an object of the wrong kind
            // from a missing one, which is dropped without a warning.
            tSafeEntityCaster<tDrawable> any;
            if (!drawable && store->Find(any, uid)) {
                tDebug::Log(tDebug::DEBUG_WARNING) << "tCompositeDrawableLoader - composite " << name << ": element "
                                                   << drawableName << " is not an effect" << LOG_END;
                return nullptr;
            }
        } else {
            tSafeEntityCaster<tDrawable> caster;
            drawable = tSafeEntityCaster<tDrawable>::As(store->Find(caster, uid));
        }
        if (!drawable) return nullptr;
        // The unsigned comparison also catches values that would be negative as int: with 20
        // joints, 19 passes while 20 and 0xFFFFFFFF are refused. Without a skeleton the joint goes
        // unchecked here, and DrawAtJoint compares it with the pose's joints at each draw.
        if (skeleton && joint >= static_cast<uint32_t>(skeleton->GetNumJoints())) {
            tDebug::Log(tDebug::DEBUG_WARNING) << "tCompositeDrawableLoader - composite " << name << ": element "
                                               << drawableName << " names no joint of the skeleton" << LOG_END;
            return nullptr;
        }
        if (id == tCompositeDrawableLoader::EFFECT_ELEMENT_ID)
            element = new (std::nothrow) tCompositeDrawable::DrawableEffectElement(static_cast<int>(joint));
        else
            element = new (std::nothrow) tCompositeDrawable::DrawablePropElement(static_cast<int>(joint));
    }
    if (!element) return nullptr;
    element->SetDrawable(drawable);
    element->SetTranslucent(translucent);
    return element;
}

// Maps a list chunk to the element chunk expected in it; 0 marks a sub-chunk that the loader
// skips.
unsigned int ElementOf(unsigned int list) {
    switch (list) {
        case tCompositeDrawableLoader::POSE_LIST_ID:
            return tCompositeDrawableLoader::POSE_ELEMENT_ID;
        case tCompositeDrawableLoader::PROP_LIST_ID:
            return tCompositeDrawableLoader::PROP_ELEMENT_ID;
        case tCompositeDrawableLoader::EFFECT_LIST_ID:
            return tCompositeDrawableLoader::EFFECT_ELEMENT_ID;
        default:
            return 0;
    }
}

}  // namespace

tEntity* tCompositeDrawableLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE], skeletonName[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    chunks->GetString(skeletonName);
    tCompositeDrawable* composite = new (std::nothrow) tCompositeDrawable();
    if (!composite || composite->GetCapacity() == 0) {
        delete composite;
        status = LOAD_ERROR;
        return nullptr;
    }
    composite->SetName(name);
    tSafeEntityCaster<tSkeleton> isSkeleton;
    tSkeleton* skeleton =
        store ? tSafeEntityCaster<tSkeleton>::As(store->Find(isSkeleton, tEntity::MakeUID(skeletonName))) : nullptr;
    if (skeleton) {
        // Set before any element is read: ReadElement checks joints against it, and AddElement,
        // through GrowBox, takes a prop's rest matrix from it.
        composite->SetSkeleton(skeleton);
    } else {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tCompositeDrawableLoader - composite " << name << ": no skeleton "
                                           << skeletonName << "; it draws nothing" << LOG_END;
    }
    bool outOfMemory = false;
    while (!outOfMemory && chunks->ChunksRemaining()) {
        const unsigned int element = ElementOf(chunks->BeginChunk());
        if (element) {
            const uint32_t count = file->GetDWord();
            uint32_t read = 0;
            bool extraWarned = false;
            while (!outOfMemory && chunks->ChunksRemaining()) {
                if (chunks->BeginChunk() == element) {
                    // Each element chunk uses up one of the count, even when ReadElement makes
                    // nothing of it. With a count of 2 and three chunks, the third is dropped; the
                    // warning is given once per list.
                    if (read++ >= count) {
                        if (!extraWarned)
                            tDebug::Log(tDebug::DEBUG_WARNING) << "tCompositeDrawableLoader - composite " << name
                                                               << ": more elements than a list's count, dropped"
                                                               << LOG_END;
                        extraWarned = true;
                    } else if (auto* made = ReadElement(chunks, element, store, skeleton, name)) {
                        // On failure AddElement has already destroyed the element, so setting the
                        // flag is enough; both loops then stop.
                        outOfMemory = !composite->AddElement(made);
                    }
                }
                // Runs for other chunk kinds and after a failure too, so every BeginChunk is
                // matched before the list chunk is closed.
                chunks->EndChunk();
            }
        }
        chunks->EndChunk();
    }
    if (outOfMemory) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tCompositeDrawableLoader - composite " << name << ": out of memory"
                                           << LOG_END;
        delete composite;
        status = LOAD_ERROR;
        return nullptr;
    }
    composite->SizeDisplayList();
    return composite;
}
