// Composite drawables: a character assembled from elements that follow one pose: props (a
// drawable fixed to a joint), effects (a tEffect fixed to a joint and told whether it is visible)
// and posed drawables (a skin or another posed drawable sharing the composite's pose). Each element
// can be hidden; translucent ones are drawn after the rest through the composite's own display
// list, sorted. Loaded from scene-file chunk 0x4512 by tCompositeDrawableLoader.
//
// Files are not trusted: an element is made only when its object is found with the kind its list
// names (an effect is checked to be a tEffect) and, for props and effects, when its joint is one
// of the skeleton's; elements beyond a list's count are dropped with a warning. A composite without
// a skeleton is still made, with a warning: it has no pose, draws nothing and keeps its empty box.
#pragma once
#include <cstdint>

#include "DisplayList.h"
#include "tDrawablePose.h"
#include "tFileHandler.h"

class tEffect;

class tCompositeDrawable : public tDrawablePose {
public:
    class DrawableElement : public DisplayListDrawable {
    public:
        tDrawable* GetDrawable() override { return drawable; }
        OrvanicMathLibrary::Matrix* GetWorldMatrix() override = 0;
        // Releases the drawable.
        virtual ~DrawableElement();
        // Draw(pose) when visible and a pose is set.
        virtual void Display();
        // Stores the pose (no reference).
        virtual void SetPose(tPose* p) { pose = p; }
        // The drawable's UID.
        virtual unsigned long long GetUID();
        // Releases the old drawable and takes d with a reference.
        virtual void SetDrawable(tDrawable* d);
        virtual void Draw(tPose* pose) = 0;

        void SetVisibility(bool value) { visible = value; }
        bool IsVisible() const { return visible; }
        void SetTranslucent(bool value) { translucent = value; }
        bool IsTranslucent() const { return translucent; }
        tPose* GetPose() const { return pose; }

    protected:
        bool visible = true;
        bool translucent = false;
        tPose* pose = nullptr;
        tDrawable* drawable = nullptr;
    };

    class DrawablePropElement : public DrawableElement {
    public:
        explicit DrawablePropElement(int joint) : joint(joint) {}
        // The pose's world matrix of the joint; null without a pose or past its joints.
        OrvanicMathLibrary::Matrix* GetWorldMatrix() override;
        // Push; multiply by the joint's world matrix; the drawable's Display; Pop.
        void Draw(tPose* pose) override;
        int GetJoint() const { return joint; }

    protected:
        int32_t joint;
    };

    class DrawableEffectElement : public DrawablePropElement {
    public:
        explicit DrawableEffectElement(int joint) : DrawablePropElement(joint) {}
        // Draw(pose) whenever a pose is set, visible or not.
        void Display() override;
        // The effect's SetVisibility(visible); when visible, drawn as a prop.
        void Draw(tPose* pose) override;
    };

    class DrawablePoseElement : public DrawableElement {
    public:
        OrvanicMathLibrary::Matrix* GetWorldMatrix() override { return nullptr; }
        // Stores the pose and hands it to the drawable.
        void SetPose(tPose* p) override;
        // Only a posed drawable is taken; anything else changes nothing.
        void SetDrawable(tDrawable* d) override;
        // The drawable's Display(pose).
        void Draw(tPose* pose) override;
    };

    // Room for 5 elements, an empty box (its low at the largest float, its high at the lowest), the
    // sphere of radius 1 at the origin.
    tCompositeDrawable();
    // Destroys every element, releases the skeleton; the base releases the pose.
    ~tCompositeDrawable() override;

    using tDrawablePose::Display;
    // Evaluates the pose; each element is given the pose and then drawn, or, when translucent and
    // visible, added to the display list, which is drawn sorted at the end. Nothing for a null pose.
    void Display(tPose* pose) override;
    // Takes the new pose as the base does, then hands it to every element.
    void SetPose(tPose* pose) override;
    void GetBoundingBox(tBox3D* box) override { *box = boundingBox; }
    void GetBoundingSphere(tSphere* sphere) override { *sphere = boundingSphere; }

    // The first element, in element order, whose UID is the given one; null when none.
    DrawableElement* FindNode(unsigned long long uid);
    int GetNumElements() const { return elementCount; }
    int GetCapacity() const { return capacity; }
    DrawableElement* GetElement(int index) const {
        return index >= 0 && index < elementCount ? elements[index] : nullptr;
    }

    // Takes a reference on the skeleton (once).
    void SetSkeleton(tSkeleton* skeleton);
    // Appends the element (owned from then on), growing the array by 2 slots when it is full; the
    // box grows with its drawable. False, the element destroyed, when memory runs out.
    bool AddElement(DrawableElement* element);
    // Sizes the display list to the translucent elements.
    void SizeDisplayList();
    DisplayList& GetDisplayList() { return displayList; }

private:
    // Widens the box by the element's drawable.
    void GrowBox(DrawableElement* element);

    tBox3D boundingBox;
    tSphere boundingSphere = {OrvanicMathLibrary::Vector(0, 0, 0), 1.0f};
    int32_t capacity = 0;
    int32_t elementCount = 0;
    DrawableElement** elements = nullptr;
    DisplayList displayList;
};

// Composite chunk 0x4512: name, skeleton name, then list chunks 0x4513 (posed drawables), 0x4514
// (props) and 0x4517 (effects) in any order, each a count and that many element chunks 0x4515
// (posed drawable name, translucent), 0x4516 and 0x4518 (drawable name, translucent, joint index).
// Other sub-chunks are skipped.
class tCompositeDrawableLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int COMPOSITE_ID = 0x4512;
    static constexpr unsigned int POSE_LIST_ID = 0x4513;
    static constexpr unsigned int PROP_LIST_ID = 0x4514;
    static constexpr unsigned int POSE_ELEMENT_ID = 0x4515;
    static constexpr unsigned int PROP_ELEMENT_ID = 0x4516;
    static constexpr unsigned int EFFECT_LIST_ID = 0x4517;
    static constexpr unsigned int EFFECT_ELEMENT_ID = 0x4518;

    tCompositeDrawableLoader() : tSimpleChunkHandler(COMPOSITE_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
