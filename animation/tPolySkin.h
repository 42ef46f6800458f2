// Skinned meshes: a posed drawable that turns its pose into a palette of joint matrices and draws
// its skinned prim groups with it, through the hardware-skinning extension when the render context
// has one. Loaded from scene-file chunk 0x10001 by tPolySkinLoader.
//
// A skin whose skeleton was not found has no palette, no prim groups and no pose: it draws
// nothing. Poses with more joints than the skin's skeleton fill only the skeleton's joints, so
// the palette is never written past its end.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "tDrawablePose.h"
#include "tFileHandler.h"

class tPrimGroupSkinned;

class tPolySkin : public tDrawablePose {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;

    // No skeleton, no prim groups, the sphere of radius 1 at the origin and the unit box.
    tPolySkin() = default;
    // Frees the palette, releases the prim groups and the skeleton; the base releases the pose.
    ~tPolySkin() override;

    using tDrawablePose::Display;
    // Evaluates the pose (no root), builds palette[j] = inverse skeleton-space rest of joint j x
    // the pose's world matrix of joint j, and draws every prim group inside the skinning
    // extension's Begin and End. Nothing for a null pose or a skin without a palette.
    void Display(tPose* pose) override;
    // The joints' world matrices of `instances` are copied unchanged into the palette (no
    // evaluation, no rest inverse); every prim group then draws `count` instances.
    virtual void DisplayInstanced(tPose* instances, unsigned int count);
    void GetBoundingBox(tBox3D* box) override;
    void GetBoundingSphere(tSphere* sphere) override;

    // Takes a reference on the skeleton and allocates the palette (its joint count + 1 matrices,
    // the last the identity). False, the skin left without either, when memory runs out. Once
    // only: the prim groups keep pointers into the palette.
    bool SetSkeleton(tSkeleton* skeleton);
    // Room for count empty prim-group slots; false when memory runs out. Once only.
    bool SetNumPrimGroups(int count);
    // Takes a reference on the group, releases the slot's old one; an index outside is ignored.
    void SetPrimGroup(int index, tPrimGroupSkinned* group);
    int GetNumPrimGroups() const { return primGroupCount; }
    // Slot i, or null for an empty slot or an index outside.
    tPrimGroupSkinned* GetPrimGroup(int index) const;
    void SetBoundingBox(const tBox3D& box) { boundingBox = box; }
    void SetBoundingSphere(const tSphere& sphere) { boundingSphere = sphere; }

    // Null without a skeleton.
    Matrix* GetPalette() const { return palette; }
    int GetPaletteSize() const { return palette ? paletteJoints + 1 : 0; }

private:
    // Draws every prim group, instanced or not, inside the extension's bracket.
    void DrawGroups(bool instanced, unsigned int count);

    Matrix* palette = nullptr;
    int32_t paletteJoints = 0;
    int32_t primGroupCount = 0;
    tPrimGroupSkinned** primGroups = nullptr;
    tSphere boundingSphere = {OrvanicMathLibrary::Vector(0, 0, 0), 1.0f};
    tBox3D boundingBox = {OrvanicMathLibrary::Vector(0, 0, 0), OrvanicMathLibrary::Vector(1, 1, 1)};
};

// Skin chunk 0x10001: name, version (not used), skeleton name, prim-group count, then sub-chunks
// 0x10002 (a skinned prim group, into the next slot), 0x10003 (box: low, high) and 0x10004
// (sphere: centre, radius); others are skipped.
//
// The count must fit the chunk (each group takes at least a chunk header); groups beyond it are
// dropped with a warning. A skin whose skeleton is not in the store is still made, with a warning,
// but reads none of its prim groups. Refused prim groups leave their slot empty; running out of
// memory refuses the skin.
class tPolySkinLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int SKIN_ID = 0x10001;
    static constexpr unsigned int BOX_ID = 0x10003;
    static constexpr unsigned int SPHERE_ID = 0x10004;

    tPolySkinLoader() : tSimpleChunkHandler(SKIN_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
    // False: the prim groups are skinned on the processor even when the extension is there.
    virtual void SetOptimise(bool value) { optimise = value; }

private:
    bool optimise = true;
};
