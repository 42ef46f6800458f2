/*
 * Turns a pose into an array of joint matrices and draws a list of skinned groups from it. The
 * loader looks up the skeleton and sets it first, because each group is then built with a pointer
 * into the palette that SetSkeleton allocates. At draw time either display method rewrites that
 * same palette in place, then DrawGroups runs through the slots. The skin holds counted references
 * on its skeleton and groups, and owns the palette and slot array outright.
 */
#include "tPolySkin.h"

#include <new>

#include "mddiExtensions.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tDebug.h"
#include "tEntityTable.h"
#include "tFile.h"
#include "tGeometry.h"
#include "tPlatform.h"
#include "tPose.h"
#include "tPrimGroup.h"
#include "tSkeleton.h"

namespace {

// Null when the platform or its context does not exist yet, or when the context offers no such
// extension; DrawGroups then draws without the bracket.
mddiExtHardwareSkinning* HardwareSkinning() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    return context ? context->GetHardwareSkinning() : nullptr;
}

}  // namespace

tPolySkin::~tPolySkin() {
    delete[] palette;
    for (int i = 0; i < primGroupCount; ++i)
        if (primGroups[i]) primGroups[i]->Release();
    delete[] primGroups;
    if (skeleton) skeleton->Release();
}

bool tPolySkin::SetSkeleton(tSkeleton* s) {
    if (!s || skeleton) return false;
    const int joints = s->GetNumJoints();
    // One matrix more than the joints: a skeleton of 20 joints gets entries 0 to 19 plus entry 20,
    // which the display methods never write, so it stays the identity.
    palette = new (std::nothrow) Matrix[static_cast<unsigned int>(joints) + 1];
    if (!palette) return false;
    for (int j = 0; j <= joints; ++j) palette[j] = OrvanicMathLibrary::identity;
    paletteJoints = joints;
    skeleton = s;
    skeleton->AddRef();
    return true;
}

bool tPolySkin::SetNumPrimGroups(int count) {
    // A count of 0 on a skin without slots succeeds with no array made; a negative count, or a
    // second call once the array exists, fails.
    if (primGroups || count <= 0) return count == 0 && !primGroups;
    primGroups = new (std::nothrow) tPrimGroupSkinned*[static_cast<unsigned int>(count)];
    if (!primGroups) return false;
    for (int i = 0; i < count; ++i) primGroups[i] = nullptr;
    primGroupCount = count;
    return true;
}

void tPolySkin::SetPrimGroup(int index, tPrimGroupSkinned* group) {
    if (index < 0 || index >= primGroupCount) return;
    // The new reference is taken before the old one is dropped, so putting the same group into its
    // slot again cannot destroy it in between.
    if (group) group->AddRef();
    if (primGroups[index]) primGroups[index]->Release();
    primGroups[index] = group;
}

tPrimGroupSkinned* tPolySkin::GetPrimGroup(int index) const {
    return index >= 0 && index < primGroupCount ? primGroups[index] : nullptr;
}

void tPolySkin::Display(tPose* p) {
    if (!p || !palette) return;
    p->Evaluate(nullptr);
    // With 30 pose joints and 20 palette joints, 20 are written. With fewer pose joints than
    // palette joints, the remaining entries keep what they held before.
    const int joints = p->GetNumJoints() < paletteJoints ? p->GetNumJoints() : paletteJoints;
    // The inverse rest matrix comes first: it takes a vertex from skeleton space into the joint's
    // own space, and the world matrix then carries it to the posed position.
    for (int j = 0; j < joints; ++j)
        palette[j].Mult(skeleton->GetJoint(j).inverseSkeletonRestMatrix, p->GetJoint(j).world);
    DrawGroups(false, 0);
}

void tPolySkin::DisplayInstanced(tPose* instances, unsigned int count) {
    if (!instances || !palette) return;
    const int joints = instances->GetNumJoints() < paletteJoints ? instances->GetNumJoints() : paletteJoints;
    // The world matrices are read as they stand, so the caller must have filled them beforehand.
    for (int j = 0; j < joints; ++j) palette[j] = instances->GetJoint(j).world;
    DrawGroups(true, count);
}

void tPolySkin::DrawGroups(bool instanced, unsigned int count) {
    mddiExtHardwareSkinning* skinning = HardwareSkinning();
    if (skinning) skinning->Begin();
    for (int i = 0; i < primGroupCount; ++i) {
        tPrimGroupSkinned* group = primGroups[i];
        if (!group) continue;
        if (instanced) group->DisplayInstanced(count);
        else group->Display();
    }
    if (skinning) skinning->End();
}

void tPolySkin::GetBoundingBox(tBox3D* box) {
    if (box) *box = boundingBox;
}

void tPolySkin::GetBoundingSphere(tSphere* sphere) {
    if (sphere) *sphere = boundingSphere;
}

// ---- tPolySkinLoader ----

tEntity* tPolySkinLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE], skeletonName[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    chunks->GetString(skeletonName);
    const uint32_t count = file->GetDWord();
    // The product is formed in 64 bits, so a huge count cannot wrap round to a small number and
    // pass. The test comes before anything is allocated from the count.
    if (file->HasError() || uint64_t{count} * tChunkFile::HEADER_SIZE > chunks->GetCurrentChunkRemaining()) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tPolySkinLoader - skin " << name
                                           << ": more prim groups than the chunk holds" << LOG_END;
        status = LOAD_ERROR;
        return nullptr;
    }
    tPolySkin* skin = new (std::nothrow) tPolySkin();
    if (!skin) {
        status = LOAD_ERROR;
        return nullptr;
    }
    skin->SetName(name);
    tSafeEntityCaster<tSkeleton> isSkeleton;
    tSkeleton* skeleton =
        store ? tSafeEntityCaster<tSkeleton>::As(store->Find(isSkeleton, tEntity::MakeUID(skeletonName))) : nullptr;
    // On a new skin with a count from the file, false is taken to mean that the slot array could
    // not be allocated.
    bool outOfMemory = !skin->SetNumPrimGroups(static_cast<int>(count));
    if (!skeleton) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tPolySkinLoader - skin " << name << ": no skeleton " << skeletonName
                                           << "; it draws nothing" << LOG_END;
    } else if (!skin->SetSkeleton(skeleton)) {
        outOfMemory = true;
    }

    int next = 0;
    bool extraWarned = false;
    while (!outOfMemory && chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        if (id == BOX_ID) {
            tBox3D box;
            // The comma operator fixes the order of the reads, left to right, which must follow
            // the order of the values in the file.
            box.low.x = chunks->GetFloat(), box.low.y = chunks->GetFloat(), box.low.z = chunks->GetFloat();
            box.high.x = chunks->GetFloat(), box.high.y = chunks->GetFloat(), box.high.z = chunks->GetFloat();
            skin->SetBoundingBox(box);
        } else if (id == SPHERE_ID) {
            tSphere sphere;
            sphere.centre.x = chunks->GetFloat(), sphere.centre.y = chunks->GetFloat();
            sphere.centre.z = chunks->GetFloat(), sphere.radius = chunks->GetFloat();
            skin->SetBoundingSphere(sphere);
        } else if (id == tPrimGroupLoader::PRIM_GROUP_ID) {
            if (next >= skin->GetNumPrimGroups()) {
                if (!extraWarned)
                    tDebug::Log(tDebug::DEBUG_WARNING) << "tPolySkinLoader - skin " << name
                                                       << ": more prim groups than its count, dropped" << LOG_END;
                extraWarned = true;
            } else if (skin->GetPalette()) {
                tPrimGroupLoader loader;
                tPrimGroupSkinned* group = loader.LoadSkinned(chunks, store, skin->GetPalette(),
                                                              static_cast<unsigned int>(skin->GetPaletteSize()), optimise);
                outOfMemory = loader.outOfMemory;
                // The slot is used up even when the group is null, so later groups keep their
                // positions.
                skin->SetPrimGroup(next++, group);
            }
        }
        chunks->EndChunk();
    }
    if (outOfMemory) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tPolySkinLoader - skin " << name << ": out of memory" << LOG_END;
        // The destructor releases the groups stored so far and the skeleton, so a half-loaded skin
        // needs no other clean-up.
        delete skin;
        status = LOAD_ERROR;
        return nullptr;
    }
    return skin;
}
