// Compound meshes: rigid drawables, each fixed to one joint of a skeleton, drawn in the posture of
// the mesh's pose. Loaded from scene-file chunk 0x4510 (elements 0x4511) by tCompoundMeshLoader,
// which computes the bounds from the rest pose.
//
// Files are not trusted: the element count must fit the chunk, element chunks beyond it are
// dropped with a warning, and an element whose joint is not one of the skeleton's is not made
// (its record stays empty, with a warning). A mesh without a skeleton is still made, with a
// warning; it has no pose, draws nothing and keeps the default bounds, as does a mesh none of
// whose elements has a drawable.
#pragma once
#include <cstdint>

#include "tDrawablePose.h"
#include "tFileHandler.h"

class tCompoundMesh : public tDrawablePose {
public:
    struct Element {
        uint64_t uid = 0;
        int32_t joint = 0;
        tDrawable* drawable = nullptr;  // one reference; null: skipped
        bool visible = false;
    };

    // No skeleton, no elements, the unit box and the sphere of radius 1 at the origin.
    tCompoundMesh() = default;
    // Releases every element's drawable and the skeleton; the base releases the pose.
    ~tCompoundMesh() override;

    using tDrawablePose::Display;
    // Evaluates the pose (no root), then draws each visible element that has a drawable at the
    // stack's top times its joint's world matrix. Nothing for a null pose.
    void Display(tPose* pose) override;
    void GetBoundingBox(tBox3D* box) override { *box = boundingBox; }
    void GetBoundingSphere(tSphere* sphere) override { *sphere = boundingSphere; }

    // Takes a reference on the skeleton (once).
    void SetSkeleton(tSkeleton* skeleton);
    // Room for count empty records; false when memory runs out. Once only.
    bool SetNumElements(int count);
    int GetNumElements() const { return elementCount; }
    // Record i, or null for an index outside.
    Element* GetElement(int index) { return index >= 0 && index < elementCount ? &elements[index] : nullptr; }
    // Fills record i, taking a reference on the drawable (which may be null).
    void SetElement(int index, uint64_t uid, int joint, tDrawable* drawable, bool visible);
    // From the rest pose, evaluated with the identity as root: the sphere's centre is the mean of
    // the elements' sphere centres placed by their joints, its radius the largest distance from
    // that centre plus the element's radius; the box holds each placed centre +- its radius. No
    // change without a skeleton or without an element that has a drawable.
    void ComputeBounds();

private:
    int32_t elementCount = 0;
    Element* elements = nullptr;
    tBox3D boundingBox = {OrvanicMathLibrary::Vector(0, 0, 0), OrvanicMathLibrary::Vector(1, 1, 1)};
    tSphere boundingSphere = {OrvanicMathLibrary::Vector(0, 0, 0), 1.0f};
};

// Compound-mesh chunk 0x4510: name, skeleton name, element count (signed; below 1 no mesh), then
// element chunks 0x4511 in order: name, joint index, drawable name, visible (exactly 1 means
// visible). Other sub-chunks are skipped.
class tCompoundMeshLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int COMPOUND_MESH_ID = 0x4510;
    static constexpr unsigned int ELEMENT_ID = 0x4511;

    tCompoundMeshLoader() : tSimpleChunkHandler(COMPOUND_MESH_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
