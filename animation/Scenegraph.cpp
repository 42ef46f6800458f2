/*
 * Keeps the world matrices of a node tree current and draws the tree through the platform's world
 * matrix stack. A change to a Transform marks its subtree downward and its ancestors upward
 * through SetFlags. Scenegraph::Display then runs UpdateTransform from a marked root, entering
 * marked children only, and after that the Display walk, in which each Transform loads its own
 * matrix. Branches hold a reference on each child, while a child's parent pointer holds none. The
 * scratch matrix tmp and s_PassStack are shared by all scene graphs, so display passes may nest
 * but must not run at the same time.
 */
#include "Scenegraph.h"

#include <climits>
#include <cstring>
#include <new>

#include "Scenegraph_control.h"
#include "tMatrixStack.h"
#include "tCamera.h"
#include "tContext.h"
#include "tDrawablePose.h"
#include "tLight.h"
#include "tMatrixStack.h"
#include "tPlatform.h"
#include "tPose.h"

namespace {

// Counts the products made by Transform::GetWorldTransform and Transform::UpdateTransform; the one
// in Transform::Display is not counted. It only grows, so the cost of a frame is the difference of
// two readings.
uint64_t s_UpdateProducts = 0;

tMatrixStack* TheMatrixStack() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    return context ? context->GetMatrixStack(M3D_MATRIX_WORLD) : nullptr;
}

// The stack while a scene graph's display pass runs its tree (null outside one), so that its
// Transforms need not look it up at each node; a scene graph drawn inside another restores it.
tMatrixStack* s_PassStack = nullptr;

using m3d::PushAccepted;

// to = a x b, element for element what Matrix::Mult computes (a's fourth column counts as
// (0, 0, 0, 1); the same products and sums in the same order), a row of four at a time and
// without a scratch copy: every operand is read before the first store, so to may be a or b.
typedef float Row __attribute__((vector_size(16)));
typedef int32_t RowBits __attribute__((vector_size(16)));

// Copying through memcpy lets p have the alignment of a plain float; dereferencing a Row pointer
// would require 16 bytes.
inline Row LoadRow(const float* p) {
    Row r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

inline void StoreRow(float* p, Row r) {
    std::memcpy(p, &r, sizeof r);
}

// Example with two pure translations: if a's last row is (1, 2, 3, 1) and b's is (10, 20, 30, 1),
// r3 is 1*q0 + 2*q1 + 3*q2 + q3, which gives (11, 22, 33, 1).
inline void Product(Scenegraph::Matrix& to, const Scenegraph::Matrix& a, const Scenegraph::Matrix& b) {
    const Row q0 = LoadRow(b.m), q1 = LoadRow(b.m + 4), q2 = LoadRow(b.m + 8), q3 = LoadRow(b.m + 12);
    // Row i of the product: a's row i, each of its first three elements spread over a row (a
    // whole-word shuffle: one instruction that does not overwrite the row).
    auto row = [&](const float* ai) {
        const RowBits r = (RowBits)LoadRow(ai);
        return (Row)__builtin_shufflevector(r, r, 0, 0, 0, 0) * q0 +
               (Row)__builtin_shufflevector(r, r, 1, 1, 1, 1) * q1 +
               (Row)__builtin_shufflevector(r, r, 2, 2, 2, 2) * q2;
    };
    // The fourth element of each row: 0, and 1 in the last row.
    const RowBits keep = {-1, -1, -1, 0}, one = {0, 0, 0, 0x3F800000};
    const Row r0 = row(a.m), r1 = row(a.m + 4), r2 = row(a.m + 8), r3 = row(a.m + 12) + q3;
    StoreRow(to.m, (Row)((RowBits)r0 & keep));
    StoreRow(to.m + 4, (Row)((RowBits)r1 & keep));
    StoreRow(to.m + 8, (Row)((RowBits)r2 & keep));
    StoreRow(to.m + 12, (Row)(((RowBits)r3 & keep) | one));
}

// The new value gains its reference before the old one is released, so assigning the value already
// held cannot drop its count to zero in between. Passing null just releases the field.
template <class T>
void Hold(T*& field, T* value) {
    if (value) value->AddRef();
    if (field) field->Release();
    field = value;
}

}  // namespace

uint64_t ScenegraphControlUpdateProducts() {
    return s_UpdateProducts;
}

namespace Scenegraph {

const Matrix identity = OrvanicMathLibrary::identity;
Matrix tmp = OrvanicMathLibrary::identity;

// ---- Node ----

const Matrix* Node::GetTransform() {
    return parent ? parent->GetTransform() : &identity;
}

const Matrix* Node::GetWorldTransform() {
    flags &= ~FLAG_WORLD_DIRTY;
    return parent ? parent->GetWorldTransform() : &identity;
}

// With stopWhenDone the climb ends at the first node already in the requested state, which relies
// on that node's ancestors having been marked along with it. A downward call changes this node
// alone; Branch has its own version that reaches children.
void Node::SetFlags(bool set, uint32_t mask, Propagation propagation, bool stopWhenDone) {
    if (propagation == PROPAGATE_UP && parent) {
        if (stopWhenDone && Done(set, mask)) return;
        parent->SetFlags(set, mask, propagation, stopWhenDone);
    }
    ChangeOwn(set, mask);
}

// ---- Branch ----

Branch::Branch(int n) {
    kind = KIND_BRANCH;
    if (n > kInlineSlots) {
        // The trailing parentheses set the new slots to null, which matters because the walks and
        // the destructor take a non-null slot for a child. A failed allocation leaves the capacity
        // at 0.
        Node** fresh = new (std::nothrow) Node*[static_cast<unsigned int>(n)]();
        if (fresh) {
            slots = fresh;
            capacity = n;
        }
    } else if (n > 0) {
        capacity = n;
    }
}

// No child is released here, so the branch has to be empty. The caller resets capacity and
// firstEmpty itself.
void Branch::DropSlots() {
    if (SlotsOnHeap()) delete[] slots;
    slots = inlineSlots;
    for (Node*& slot : inlineSlots) slot = nullptr;
}

Branch::~Branch() {
    for (int i = 0; i < slotEnd; ++i) {
        if (Node* child = slots[i]) {
            // A child with other references outlives this branch, so its parent pointer must not
            // keep pointing here. It is cleared first because the release may delete the child.
            child->SetParent(nullptr);
            child->Release();
        }
    }
    if (SlotsOnHeap()) delete[] slots;
}

Node* Branch::GetChild(unsigned int index) {
    if (index >= static_cast<unsigned int>(childCount)) return nullptr;
    // Every slot below the lowest empty one is occupied.
    if (firstEmpty >= childCount) return slots[index];
    // With slots A, null, B the count is 2 and firstEmpty is 1, so index 1 comes this way: A is
    // counted as 0, the gap is passed over and B is returned.
    unsigned int seen = 0;
    for (int i = 0; i < slotEnd; ++i) {
        if (!slots[i]) continue;
        if (seen++ == index) return slots[i];
    }
    return nullptr;
}

void Branch::DisplayChildren(const Matrix& M, DisplayList& list) {
    for (int i = 0; i < slotEnd; ++i)
        if (Node* child = slots[i]) child->Display(M, list);
}

void Branch::Display(const Matrix& M, DisplayList& list) {
    DisplayChildren(M, list);
}

// A child without FLAG_TRANSFORM_DIRTY is skipped with its whole subtree, so a change further down
// is picked up only if the nodes between were marked too.
[[gnu::always_inline]] inline void Branch::UpdateChildren(const Matrix& P) {
    for (int i = 0; i < slotEnd; ++i) {
        Node* child = slots[i];
        // A leaf's update does nothing.
        if (!child || child->kind == KIND_LEAF || !(child->flags & FLAG_TRANSFORM_DIRTY)) continue;
        if (child->kind == KIND_TRANSFORM)
            static_cast<Transform*>(child)->Transform::UpdateTransform(P);
        else
            child->UpdateTransform(P);
    }
}

void Branch::UpdateTransform(const Matrix& P) {
    UpdateChildren(P);
    flags &= ~FLAG_TRANSFORM_DIRTY;
}

// A downward SetFlags: the bits to keep and to add, and the state that counts as done.
struct Branch::Marking {
    uint32_t keep, add, mask, done;
    bool set, stopWhenDone;
};

void Branch::MarkDown(const Marking& marking) {
    if (marking.stopWhenDone && (flags & marking.mask) == marking.done) return;
    for (int i = 0; i < slotEnd; ++i) {
        Node* child = slots[i];
        if (!child) continue;
        if (child->kind == KIND_LEAF) {
            // A leaf changes its own bits only.
            child->flags = (child->flags & marking.keep) | marking.add;
        } else if (child->IsBranch()) {
            static_cast<Branch*>(child)->MarkDown(marking);
        } else {
            child->SetFlags(marking.set, marking.mask, PROPAGATE_DOWN, marking.stopWhenDone);
        }
    }
    flags = (flags & marking.keep) | marking.add;
}

void Branch::SetFlags(bool set, uint32_t mask, Propagation propagation, bool stopWhenDone) {
    if (propagation == PROPAGATE_DOWN) {
        // Setting mask 3 gives keep = all ones, add = 3 and done = 3, so flags 4 become 7.
        // Clearing mask 3 gives keep = ~3, add = 0 and done = 0, so 7 becomes 4.
        const Marking marking = {set ? ~0u : ~mask, set ? mask : 0u, mask, set ? mask : 0u, set, stopWhenDone};
        MarkDown(marking);
        return;
    }
    if (propagation == PROPAGATE_UP && parent) {
        if (stopWhenDone && Done(set, mask)) return;
        parent->SetFlags(set, mask, propagation, stopWhenDone);
    }
    ChangeOwn(set, mask);
}

int Branch::AtLeastOccupied(int n) const {
    return n > slotEnd ? n : slotEnd;
}

bool Branch::ResizeSlots(int n, int* kept) {
    n = AtLeastOccupied(n < 0 ? 0 : n);
    *kept = n;
    if (n == capacity) return true;
    // Every slot at or past n is empty (n covers the occupied ones).
    if (n <= kInlineSlots) {
        if (SlotsOnHeap()) {
            Node** old = slots;
            slots = inlineSlots;
            for (int i = 0; i < n; ++i) inlineSlots[i] = old[i];
            delete[] old;
        }
    } else {
        Node** fresh = new (std::nothrow) Node*[static_cast<unsigned int>(n)]();
        if (!fresh) return false;
        const int moved = n < capacity ? n : capacity;
        for (int i = 0; i < moved; ++i) fresh[i] = slots[i];
        if (SlotsOnHeap()) {
            delete[] slots;
        } else {
            // A later move back copies just n entries into the inline slots, so the rest must
            // already be null.
            for (Node*& slot : inlineSlots) slot = nullptr;
        }
        slots = fresh;
    }
    // When a full branch has grown, firstEmpty still equals the old capacity, which is now the
    // index of the first new slot.
    capacity = n;
    if (firstEmpty > capacity) firstEmpty = capacity;
    return true;
}

void Branch::Resize(int n) {
    int kept = 0;
    ResizeSlots(n, &kept);
}

// Resize is virtual, so an Attachment grows its joint indices together with the slots. A full
// branch of 4 grows to 8 and returns 4. Without memory firstEmpty still equals the capacity and
// the result is -1, as it is for capacity 0, since twice 0 is 0. The INT_MAX test keeps the
// doubling from overflowing.
int Branch::SlotForNewChild() {
    if (childCount >= capacity && capacity <= INT_MAX / 2) Resize(2 * capacity);
    return firstEmpty < capacity ? firstEmpty : -1;
}

// The index must be firstEmpty, because the scan for the next gap starts right after it. With A,
// null, B, null and index 1, the scan passes B, so firstEmpty becomes 3 while slotEnd stays 3.
void Branch::Occupy(int index, Node* node) {
    node->AddRef();
    slots[index] = node;
    node->SetParent(this);
    ++childCount;
    if (index >= slotEnd) slotEnd = index + 1;
    int next = index + 1;
    while (next < capacity && slots[next]) ++next;
    firstEmpty = next;
}

void Branch::AddChild(Node* node) {
    if (!node) return;
    const int index = SlotForNewChild();
    if (index >= 0) Occupy(index, node);
}

void Branch::RemoveChild(Node* node) {
    if (!node) return;
    for (int i = 0; i < slotEnd; ++i) {
        if (slots[i] != node) continue;
        slots[i] = nullptr;
        --childCount;
        // Removing B from A, null, B leaves firstEmpty at 1 and takes slotEnd from 3 down to 1,
        // past both trailing gaps.
        if (i < firstEmpty) firstEmpty = i;
        while (slotEnd > 0 && !slots[slotEnd - 1]) --slotEnd;
        node->SetParent(nullptr);
        node->Release();
        return;
    }
}

// ---- Transform ----

Transform::Transform(int n) : Branch(n) {
    kind = KIND_TRANSFORM;
}

// Climbs until a Transform returns its stored world or the parents end, then multiplies on the way
// back. FLAG_TRANSFORM_DIRTY is left as it was, so a pending update of the nodes below still takes
// place.
const Matrix* Transform::GetWorldTransform() {
    if ((flags & FLAG_WORLD_DIRTY) && !(flags & FLAG_DEFERRED)) {
        const Matrix* above = parent ? parent->GetWorldTransform() : &identity;
        Product(world, local, *above);
        ++s_UpdateProducts;
        flags &= ~FLAG_WORLD_DIRTY;
    }
    return &world;
}

void Transform::UpdateTransform(const Matrix& P) {
    // A deferred Transform keeps its stored world, and its marked children are still updated from
    // it.
    if (!(flags & FLAG_DEFERRED)) {
        Product(world, local, P);
        ++s_UpdateProducts;
    }
    flags &= ~FLAG_WORLD_DIRTY;
    UpdateChildren(world);
    flags &= ~FLAG_TRANSFORM_DIRTY;
}

void Transform::Display(const Matrix& M, DisplayList& list) {
    tMatrixStack* stack = s_PassStack ? s_PassStack : TheMatrixStack();
    if (!stack) return;
    // world already includes the ancestors' matrices, so M is applied once here and handed to the
    // children unchanged.
    Product(tmp, world, M);
    // A subtree deeper than the stack is not drawn: its push is refused and logged.
    if (!PushAccepted(stack)) return;
    stack->Load(tmp);
    DisplayChildren(M, list);
    stack->Pop();
}

// The downward walk tests both bits together, so a Transform whose stale bit GetWorldTransform
// cleared while its update was pending is marked again. Ancestors receive only the update bit,
// since their world matrices do not depend on this one.
Matrix* Transform::ModifyTransform() {
    SetFlags(true, FLAG_TRANSFORM_DIRTY | FLAG_WORLD_DIRTY, PROPAGATE_DOWN, true);
    if (parent) parent->SetFlags(true, FLAG_TRANSFORM_DIRTY, PROPAGATE_UP, true);
    return &local;
}

void Transform::SetTransform(const Matrix& matrix) {
    local = matrix;
    ModifyTransform();
}

// ---- Attachment ----

Attachment::Attachment() : Attachment(nullptr, 2) {}

Attachment::Attachment(tDrawablePose* drawable, int n) : Branch(n) {
    if (capacity > 0) {
        joints = new (std::nothrow) int32_t[static_cast<unsigned int>(capacity)];
        if (joints) {
            for (int i = 0; i < capacity; ++i) joints[i] = -1;
        } else {
            // Without joint indices the attachment holds nothing.
            DropSlots();
            capacity = 0;
            firstEmpty = 0;
        }
    }
    Hold(posed, drawable);
}

Attachment::~Attachment() {
    Hold(posed, static_cast<tDrawablePose*>(nullptr));
    delete[] joints;
}

void Attachment::Resize(int n) {
    const int wanted = AtLeastOccupied(n < 0 ? 0 : n);
    if (wanted == capacity) return;
    // The joint array is obtained before the slots are touched, so if either allocation fails,
    // slots and joints both keep their old size. Growing from 2 to 4 with joints 5 and 7 gives 5,
    // 7, -1, -1.
    int32_t* fresh = wanted > 0 ? new (std::nothrow) int32_t[static_cast<unsigned int>(wanted)] : nullptr;
    if (wanted > 0 && !fresh) return;
    const int before = capacity;
    int kept = 0;
    if (!ResizeSlots(wanted, &kept)) {
        delete[] fresh;
        return;
    }
    for (int i = 0; i < kept; ++i) fresh[i] = i < before && joints ? joints[i] : -1;
    delete[] joints;
    joints = fresh;
}

// The attachment holds the wrapper and the wrapper holds the node, so the node's parent is the
// wrapper. Without a slot or memory for the wrapper, the node's parent is not touched.
void Attachment::SetAttachment(int joint, Node* node) {
    if (!node) return;
    const int index = SlotForNewChild();
    if (index < 0) return;
    Transform* wrapper = new (std::nothrow) Transform(1);
    if (!wrapper) return;
    wrapper->AddChild(node);
    Occupy(index, wrapper);
    joints[index] = joint;
}

void Attachment::UpdateTransform(const Matrix& P) {
    tPose* pose = posed ? posed->GetPose() : nullptr;
    if (pose) {
        // Evaluated before any joint is read. A joint's world matrix becomes its wrapper's local
        // matrix, so the wrapper's world comes out as the joint's matrix times P.
        pose->Evaluate(nullptr);
        const int jointCount = pose->GetNumJoints();
        for (int i = 0; i < slotEnd; ++i) {
            if (!slots[i]) continue;
            // A joint the pose does not have (-1 for children added without one) leaves the
            // wrapper where it is.
            const int joint = joints[i];
            if (joint < 0 || joint >= jointCount) continue;
            // Every slot holds a wrapper made by SetAttachment.
            *static_cast<Transform*>(slots[i])->ModifyTransform() = pose->GetJoint(joint).world;
        }
    }
    UpdateChildren(P);
    // Cleared after the loop, because ModifyTransform marks the wrapper's parent, which is this
    // attachment.
    flags &= ~FLAG_TRANSFORM_DIRTY;
}

void Attachment::Display(const Matrix& M, DisplayList& list) {
    if (posed) posed->Display();
    DisplayChildren(M, list);
    // The pose may move before the next frame: update this subtree again then.
    SetFlags(true, FLAG_TRANSFORM_DIRTY | FLAG_WORLD_DIRTY, PROPAGATE_DOWN, true);
    if (parent) parent->SetFlags(true, FLAG_TRANSFORM_DIRTY, PROPAGATE_UP, true);
}

// ---- Visibility ----

Visibility::Visibility(int) : Branch(2) {}

// Hiding stops only the drawing: UpdateTransform is inherited from Branch, so the matrices below
// stay current.
void Visibility::Display(const Matrix& M, DisplayList& list) {
    if (visible) DisplayChildren(M, list);
}

// ---- Leaves ----

Drawable::Drawable(tDrawable* value) {
    Hold(drawable, value);
}

Drawable::~Drawable() {
    // The cast gives the template a type to deduce; a bare nullptr would not match T*.
    Hold(drawable, static_cast<tDrawable*>(nullptr));
}

void Drawable::SetDrawable(tDrawable* value) {
    Hold(drawable, value);
}

void Drawable::Display(const Matrix&, DisplayList& list) {
    if (!drawable) return;
    if (translucent) {
        flags |= FLAG_DEFERRED;
        list.Add(this);
    } else {
        drawable->Display();
    }
}

Camera::~Camera() {
    Hold(camera, static_cast<tCamera*>(nullptr));
}

void Camera::SetCamera(tCamera* value) {
    Hold(camera, value);
}

LightGroup::~LightGroup() {
    Hold(lights, static_cast<tLightGroup*>(nullptr));
}

void LightGroup::SetLights(tLightGroup* value) {
    Hold(lights, value);
}

// ---- Scenegraph ----

Scenegraph::~Scenegraph() {
    Hold(root, static_cast<Node*>(nullptr));
}

void Scenegraph::SetRoot(Node* node) {
    Hold(root, node);
}

void Scenegraph::Display() {
    if (!root) return;
    if (root->flags & Node::FLAG_TRANSFORM_DIRTY) root->UpdateTransform(identity);
    tMatrixStack* stack = TheMatrixStack();
    if (!stack || !PushAccepted(stack)) return;
    // Copied by value, because the Load that follows changes the stack top.
    const Matrix M = *stack->GetMatrix();
    stack->Load(identity);
    tMatrixStack* const outer = s_PassStack;
    s_PassStack = stack;
    root->Display(M, list);
    s_PassStack = outer;
    // The list checks its own pushes: without room its entries are not drawn.
    if (list.GetCount() > 0) list.Display(M);
    stack->Pop();
}

Node* Scenegraph::Find(const char* name) {
    return Search(root, tEntity::MakeUID(name));
}

Node* Scenegraph::Search(Node* start, uint64_t uid) {
    if (!start) return nullptr;
    if (start->GetUID() == uid) return start;
    const unsigned int children = start->GetNumChildren();
    for (unsigned int i = 0; i < children; ++i)
        if (Node* found = Search(start->GetChild(i), uid)) return found;
    return nullptr;
}

// ---- Visitors ----

void DrawableCounter::Visit(Node* node) {
    if (Drawable* drawable = dynamic_cast<Drawable*>(node); drawable && Counts(drawable)) ++count;
}

void SceneGraphTraversal::Traverse(Node* node, SceneGraphVisitor& visitor) {
    if (!node) return;
    // Children that the visit adds beyond this count are not reached. If it removes some, GetChild
    // returns null past the last one and the null test above ends those calls.
    const unsigned int children = node->GetNumChildren();
    visitor.Visit(node);
    for (unsigned int i = 0; i < children; ++i) Traverse(node->GetChild(i), visitor);
}

}  // namespace Scenegraph
