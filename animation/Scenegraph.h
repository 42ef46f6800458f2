// Scene graphs: a drawable holding a tree of nodes. Grouping nodes (Branch), transform nodes with a
// local and a world matrix (Transform), visibility switches (Visibility), nodes that hang subtrees
// on the joints of a posed character (Attachment), and leaves that display a drawable or hold a
// camera or a light group.
//
// World matrices are brought up to date lazily, along marked paths only: changing a Transform
// marks its subtree stale and the path from the root down to it as update-pending
// (FLAG_TRANSFORM_DIRTY), and the next Scenegraph::Display updates just those paths. The display
// pass then walks the tree depth first, drawing opaque drawables at once and handing translucent
// ones to a display list of fixed capacity, drawn sorted after the walk.
//
// Matrices act on row vectors: a child's world matrix is its local matrix times its parent's.
#pragma once
#include <cstdint>

#include "DisplayList.h"
#include "math/orvMathVector.h"
#include "tDrawable.h"

class tCamera;
class tDrawablePose;
class tLightGroup;

namespace Scenegraph {

typedef OrvanicMathLibrary::Matrix Matrix;

// The identity, for nodes without a Transform above them.
extern const Matrix identity;
// Scratch matrix of Transform::Display (computed and loaded before any child runs).
extern Matrix tmp;

class Node : public tEntity {
public:
    enum : uint32_t {
        FLAG_TRANSFORM_DIRTY = 1,  // an update is pending at or below this node
        FLAG_WORLD_DIRTY = 2,      // the world matrix is stale
        FLAG_DEFERRED = 4,         // a translucent Drawable was deferred; on a Transform: world kept
    };
    enum Propagation { PROPAGATE_NONE = 0, PROPAGATE_UP = 1, PROPAGATE_DOWN = 2 };

    Node() = default;
    ~Node() override = default;

    virtual unsigned int GetNumChildren() = 0;
    // The index-th child counting occupied slots only; null past the last.
    virtual Node* GetChild(unsigned int index) = 0;
    // No reference is held on the parent.
    virtual void SetParent(Node* node) { parent = node; }
    virtual Node* GetParent() { return parent; }
    // The local matrix of the nearest Transform at or above this node (the identity without one).
    virtual const Matrix* GetTransform();
    // The world matrix of the nearest Transform at or above this node (the identity without one);
    // clears this node's FLAG_WORLD_DIRTY.
    virtual const Matrix* GetWorldTransform();
    // Draws the subtree; M is the matrix-stack top when the scene graph's display began and goes
    // down unchanged. Translucent drawables go to the list.
    virtual void Display(const Matrix& M, DisplayList& list) = 0;
    // Brings the world matrices of the marked paths below up to date; P is the parent's world.
    virtual void UpdateTransform(const Matrix& P) = 0;
    // Sets (or clears) the bits of the mask on this node, on its parent chain first (UP) or on its
    // descendants first (DOWN). With stopWhenDone a propagation stops at the first node that
    // already holds the requested state (all bits set, or none when clearing).
    virtual void SetFlags(bool set, uint32_t mask, Propagation propagation, bool stopWhenDone);

    // Public: the game reads it and copies it to other nodes through SetFlags.
    uint32_t flags = FLAG_TRANSFORM_DIRTY | FLAG_WORLD_DIRTY;

protected:
    // What the tree walks may call without the virtual dispatch: set by the constructors of the
    // classes whose operations are final (Leaf: SetFlags and UpdateTransform; Branch: SetFlags;
    // Transform: UpdateTransform). Other nodes are reached through their virtual operations.
    enum : uint8_t { KIND_OTHER = 0, KIND_LEAF = 1, KIND_BRANCH = 2, KIND_TRANSFORM = 3 };

    bool Done(bool set, uint32_t mask) const { return set ? (flags & mask) == mask : (flags & mask) == 0; }
    void ChangeOwn(bool set, uint32_t mask) { flags = set ? flags | mask : flags & ~mask; }
    bool IsBranch() const { return kind >= KIND_BRANCH; }

    uint8_t kind = KIND_OTHER;
    Node* parent = nullptr;

    friend class Branch;
};

// A node with child slots, each holding a reference; empty slots are null and are not compacted.
class Branch : public Node {
public:
    // No children and that many empty slots (none for a negative count, or without memory).
    explicit Branch(int capacity);
    // Detaches and releases every child.
    ~Branch() override;

    unsigned int GetNumChildren() override { return static_cast<unsigned int>(childCount); }
    Node* GetChild(unsigned int index) override;
    void Display(const Matrix& M, DisplayList& list) override;
    void UpdateTransform(const Matrix& P) override;
    void SetFlags(bool set, uint32_t mask, Propagation propagation, bool stopWhenDone) final;

    // Into the lowest empty slot (a full branch first doubles its capacity); a reference is taken
    // and the parent set. Null is ignored; so is every node while the capacity is 0.
    virtual void AddChild(Node* node);
    // Empties the lowest slot holding exactly the node, detaching and releasing it. A node that is
    // not a child is ignored.
    virtual void RemoveChild(Node* node);
    // Room for n slots, keeping every child in its slot: n never drops below the highest occupied
    // slot + 1. Nothing changes without memory.
    virtual void Resize(int n);

    int GetCapacity() const { return capacity; }
    // The slot's node, null when empty or outside the slots.
    Node* GetSlot(int index) const { return index >= 0 && index < capacity ? slots[index] : nullptr; }

protected:
    // Resize's work: false (nothing changed) without memory. `kept` is the capacity taken.
    bool ResizeSlots(int n, int* kept);
    // n raised to cover every occupied slot.
    int AtLeastOccupied(int n) const;
    // The slot the next child goes to, after a full branch has grown; -1 when there is none.
    int SlotForNewChild();
    // Puts the node into the empty slot: a reference, the parent, the count.
    void Occupy(int index, Node* node);
    void DisplayChildren(const Matrix& M, DisplayList& list);
    // Inline in Scenegraph.cpp, the one file that calls it.
    void UpdateChildren(const Matrix& P);

    int32_t childCount = 0;
    int32_t capacity = 0;
    // The lowest empty slot (capacity when none): slots below it are all occupied.
    int32_t firstEmpty = 0;
    // One past the highest occupied slot: the walks stop there.
    int32_t slotEnd = 0;
    Node** slots = nullptr;

private:
    struct Marking;
    // SetFlags with PROPAGATE_DOWN, walking the branches below without the virtual calls.
    void MarkDown(const Marking& marking);
};

class Transform : public Branch {
public:
    // Identity local and world matrices.
    explicit Transform(int capacity);

    // The local matrix.
    const Matrix* GetTransform() override { return &local; }
    // Recomputed from the parent's world first when stale (and not deferred).
    const Matrix* GetWorldTransform() override;
    void Display(const Matrix& M, DisplayList& list) override;
    void UpdateTransform(const Matrix& P) final;

    // Marks the subtree stale and the path to it update-pending; returns the local matrix for the
    // caller to change in place.
    Matrix* ModifyTransform();
    // Copies the matrix into the local matrix, then marks as ModifyTransform does.
    void SetTransform(const Matrix& matrix);
    // Copies the matrix into the world matrix; no flag changes.
    void SetWorldTransform(const Matrix& matrix) { world = matrix; }

private:
    // The world matrix first, next to the node's header: the display pass reads only that one.
    Matrix world = OrvanicMathLibrary::identity;
    Matrix local = OrvanicMathLibrary::identity;
};

// Hangs subtrees on the joints of a posed drawable, each through a one-child Transform wrapper
// whose local matrix follows its joint's world matrix in the pose.
class Attachment : public Branch {
public:
    // Capacity 2, no posed drawable.
    Attachment();
    // The scene-file loader's form: the posed drawable (a reference is taken; may be null) and
    // that many slots.
    Attachment(tDrawablePose* posed, int capacity);
    // Releases the posed drawable; the branch then releases the wrappers.
    ~Attachment() override;

    void Display(const Matrix& M, DisplayList& list) override;
    void UpdateTransform(const Matrix& P) override;

    // The node (null ignored) under a new Transform(1) in the lowest empty slot (a full
    // attachment first doubles its capacity), following the joint of that index.
    void SetAttachment(int joint, Node* node);
    // SetAttachment with joint -1.
    void AddChild(Node* node) override { SetAttachment(-1, node); }
    // As Branch, and the joint indices likewise.
    void Resize(int n) override;

    tDrawablePose* GetPosedDrawable() const { return posed; }
    // The slot's joint index, -1 outside the slots.
    int GetJoint(int index) const { return index >= 0 && index < capacity && joints ? joints[index] : -1; }

private:
    tDrawablePose* posed = nullptr;
    int32_t* joints = nullptr;  // capacity entries, parallel to the slots
};

class Visibility : public Branch {
public:
    // Capacity 2 whatever the argument; visible.
    explicit Visibility(int capacity);

    // The children while visible; nothing otherwise (translucent ones are not deferred either).
    void Display(const Matrix& M, DisplayList& list) override;

    // Public: visibility animations write it.
    uint8_t visible = 1;
};

// A node without children.
class Leaf : public Node {
public:
    Leaf() { kind = KIND_LEAF; }

    unsigned int GetNumChildren() override { return 0; }
    Node* GetChild(unsigned int) override { return nullptr; }
    void Display(const Matrix&, DisplayList&) override {}
    void UpdateTransform(const Matrix&) final {}
    void SetFlags(bool set, uint32_t mask, Propagation propagation, bool stopWhenDone) final {
        Node::SetFlags(set, mask, propagation, stopWhenDone);
    }
};

class Drawable : public Leaf, public DisplayListDrawable {
public:
    // Takes a reference (null allowed).
    explicit Drawable(tDrawable* drawable);
    ~Drawable() override;

    // Opaque: the drawable at the matrix-stack top at once. Translucent: FLAG_DEFERRED set and the
    // node handed to the list (a full list drops it).
    void Display(const Matrix& M, DisplayList& list) override;

    void SetDrawable(tDrawable* drawable);
    tDrawable* GetDrawable() override { return drawable; }
    // The node's world transform (the display list only reads it).
    Matrix* GetWorldMatrix() override { return const_cast<Matrix*>(GetWorldTransform()); }

    // Public: the loader and the game's copies set it.
    uint8_t translucent = 0;

private:
    tDrawable* drawable = nullptr;
};

class Camera : public Leaf {
public:
    Camera() = default;
    ~Camera() override;
    tCamera* GetCamera() const { return camera; }
    void SetCamera(tCamera* camera);

private:
    tCamera* camera = nullptr;
};

class LightGroup : public Leaf {
public:
    LightGroup() = default;
    ~LightGroup() override;
    tLightGroup* GetLights() const { return lights; }
    void SetLights(tLightGroup* lights);

private:
    tLightGroup* lights = nullptr;
};

class Scenegraph : public tDrawable {
public:
    Scenegraph() = default;
    // Releases the root.
    ~Scenegraph() override;

    // Updates the marked paths, then draws the tree and the sorted translucent drawables. Nodes
    // under no Transform draw under the identity. Without a root (or a context) nothing is drawn
    // and the matrix stack is left as it was.
    void Display() override;

    // A reference on the new root, the old one released; the root's parent is not set.
    void SetRoot(Node* node);
    Node* GetRoot() const { return root; }
    // Search from the root for the name's UID.
    Node* Find(const char* name);
    // The first node at or below the start, in pre-order, with the UID; null when none.
    static Node* Search(Node* start, uint64_t uid);

    // The display list's capacity.
    int GetNumTranslucentDrawables() const { return list.GetCapacity(); }
    void SetNumTranslucentDrawables(int count) { list.SetSize(count); }

private:
    Node* root = nullptr;
    DisplayList list;
};

class SceneGraphVisitor {
public:
    virtual void Visit(Node* node) = 0;

protected:
    ~SceneGraphVisitor() = default;
};

// Counts Drawable nodes.
class DrawableCounter : public SceneGraphVisitor {
public:
    void Visit(Node* node) override;
    int32_t count = 0;

protected:
    virtual bool Counts(Drawable*) { return true; }
};

// Counts Drawable nodes whose translucent flag is set.
class TranslucentDrawableCounter : public DrawableCounter {
protected:
    bool Counts(Drawable* drawable) override { return drawable->translucent != 0; }
};

class SceneGraphTraversal {
public:
    // Visits the node, then its children's subtrees in order (the child count taken before the
    // visit).
    static void Traverse(Node* node, SceneGraphVisitor& visitor);
};

}  // namespace Scenegraph
