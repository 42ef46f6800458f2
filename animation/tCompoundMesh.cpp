/*
 * Draws rigid parts, each placed by one joint of a pose, and builds them from a scene-file chunk.
 * The loader checks the element count, makes that many empty records, sets the skeleton, fills the
 * records in file order and has the bounds computed last, since they need both the skeleton's pose
 * and the finished records. A record without a drawable is passed over in drawing and in the
 * bounds. The records own one reference on each drawable, and the mesh one on the skeleton.
 */
#include "tCompoundMesh.h"

#include <cmath>
#include <new>

#include "tMatrixStack.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tDebug.h"
#include "tEntityTable.h"
#include "tFile.h"
#include "tPlatform.h"
#include "tPose.h"
#include "tSkeleton.h"

namespace {

typedef OrvanicMathLibrary::Matrix Matrix;
typedef OrvanicMathLibrary::Vector Vector;

tMatrixStack* TheMatrixStack() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    return context ? context->GetMatrixStack(M3D_MATRIX_WORLD) : nullptr;
}

}  // namespace

tCompoundMesh::~tCompoundMesh() {
    for (int i = 0; i < elementCount; ++i)
        if (elements[i].drawable) elements[i].drawable->Release();
    delete[] elements;
    if (skeleton) skeleton->Release();
}

void tCompoundMesh::SetSkeleton(tSkeleton* s) {
    // A second skeleton is refused, as the joints in the records belong to the first.
    if (!s || skeleton) return;
    skeleton = s;
    skeleton->AddRef();
}

bool tCompoundMesh::SetNumElements(int count) {
    // One allocation per mesh: a second one would lose the drawable references held by the
    // records.
    if (elements || count <= 0) return false;
    elements = new (std::nothrow) Element[static_cast<unsigned int>(count)];
    if (!elements) return false;
    elementCount = count;
    return true;
}

void tCompoundMesh::SetElement(int index, uint64_t uid, int joint, tDrawable* drawable, bool visible) {
    Element* e = GetElement(index);
    if (!e) return;
    // The reference is taken first, so filling a record again with the same drawable does not free
    // it midway.
    if (drawable) drawable->AddRef();
    if (e->drawable) e->drawable->Release();
    *e = {uid, joint, drawable, visible};
}

void tCompoundMesh::Display(tPose* p) {
    tMatrixStack* stack = TheMatrixStack();
    if (!p || !stack) return;
    p->Evaluate(nullptr);
    for (int i = 0; i < elementCount; ++i) {
        const Element& e = elements[i];
        // A pose of another skeleton may have fewer joints than the one the joints were checked on.
        if (!e.drawable || !e.visible || e.joint >= p->GetNumJoints()) continue;
        // Each pass pops what it pushed, so the depth is the same for the next element and a
        // refusal would repeat; the loop ends with nothing left to pop.
        if (!m3d::PushAccepted(stack)) return;
        stack->Multiply(p->GetJoint(e.joint).world);
        e.drawable->Display();
        stack->Pop();
    }
}

// Two passes, since the radius is measured from the mean that the first one finds. Two spheres of
// radius 1 placed at x 0 and 4 give the centre 2, the radius 2 + 1 = 3 and a box from -1 to 5
// along x.
void tCompoundMesh::ComputeBounds() {
    tPose* rest = GetPose();
    if (!rest) return;
    rest->Evaluate(&OrvanicMathLibrary::identity);
    Vector sum(0, 0, 0);
    int placed = 0;
    for (int i = 0; i < elementCount; ++i) {
        if (!elements[i].drawable) continue;
        tSphere s;
        elements[i].drawable->GetBoundingSphere(&s);
        Vector q;
        // The joint is used as an index without a test: a record may have a drawable only when its
        // joint belongs to the skeleton, a rule the loader keeps.
        rest->GetJoint(elements[i].joint).world.Transform(s.centre, &q);
        sum.x += q.x, sum.y += q.y, sum.z += q.z;
        ++placed;
    }
    // Keeps the earlier bounds and avoids a division by 0.
    if (placed == 0) return;
    const Vector centre(sum.x / placed, sum.y / placed, sum.z / placed);
    float radius = 0.0f;
    // Starting from the centre adds no false extent, because a mean lies between the smallest and
    // largest placed centres on each axis.
    tBox3D box = {centre, centre};
    for (int i = 0; i < elementCount; ++i) {
        if (!elements[i].drawable) continue;
        tSphere s;
        elements[i].drawable->GetBoundingSphere(&s);
        Vector q;
        rest->GetJoint(elements[i].joint).world.Transform(s.centre, &q);
        const float dx = q.x - centre.x, dy = q.y - centre.y, dz = q.z - centre.z;
        const float reach = std::sqrt(dx * dx + dy * dy + dz * dz) + s.radius;
        if (reach > radius) radius = reach;
        const float low[3] = {q.x - s.radius, q.y - s.radius, q.z - s.radius};
        const float high[3] = {q.x + s.radius, q.y + s.radius, q.z + s.radius};
        for (int a = 0; a < 3; ++a) {
            if (low[a] < (&box.low.x)[a]) (&box.low.x)[a] = low[a];
            if (high[a] > (&box.high.x)[a]) (&box.high.x)[a] = high[a];
        }
    }
    boundingSphere.centre = centre;
    boundingSphere.radius = radius;
    boundingBox = box;
}

// ---- tCompoundMeshLoader ----

tEntity* tCompoundMeshLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE], skeletonName[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    chunks->GetString(skeletonName);
    const int32_t count = static_cast<int32_t>(file->GetDWord());
    if (count < 1) {
        tDebug::Log(tDebug::DEBUG_MESSAGE) << "tCompoundMeshLoader - skipping compoundmesh: " << name
                                           << " because nNode < 1" << LOG_END;
        status = LOAD_ERROR;
        return nullptr;
    }
    // An element chunk takes at least its header, so the count cannot exceed the headers that fit
    // in what remains. This is tested before the allocation, so a damaged count does not ask for a
    // huge array; the product is taken in 64 bits so that it does not wrap.
    if (file->HasError() || uint64_t(count) * tChunkFile::HEADER_SIZE > chunks->GetCurrentChunkRemaining()) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tCompoundMeshLoader - compoundmesh " << name
                                           << ": more elements than the chunk holds" << LOG_END;
        status = LOAD_ERROR;
        return nullptr;
    }
    tCompoundMesh* mesh = new (std::nothrow) tCompoundMesh();
    if (!mesh || !mesh->SetNumElements(count)) {
        delete mesh;
        status = LOAD_ERROR;
        return nullptr;
    }
    mesh->SetName(name);
    tSafeEntityCaster<tSkeleton> isSkeleton;
    tSkeleton* skeleton =
        store ? tSafeEntityCaster<tSkeleton>::As(store->Find(isSkeleton, tEntity::MakeUID(skeletonName))) : nullptr;
    if (skeleton) {
        mesh->SetSkeleton(skeleton);
    } else {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tCompoundMeshLoader - compoundmesh " << name << ": no skeleton "
                                           << skeletonName << "; it draws nothing" << LOG_END;
    }

    int next = 0;
    bool extraWarned = false;
    while (chunks->ChunksRemaining()) {
        if (chunks->BeginChunk() == ELEMENT_ID) {
            char elementName[tChunkFile::STRING_BUFFER_SIZE], drawableName[tChunkFile::STRING_BUFFER_SIZE];
            chunks->GetString(elementName);
            const uint32_t joint = file->GetDWord();
            chunks->GetString(drawableName);
            const bool visible = file->GetDWord() == 1;
            if (next >= count) {
                if (!extraWarned)
                    tDebug::Log(tDebug::DEBUG_WARNING) << "tCompoundMeshLoader - compoundmesh " << name
                                                       << ": more elements than its count, dropped" << LOG_END;
                extraWarned = true;
            } else if (skeleton && joint >= static_cast<uint32_t>(skeleton->GetNumJoints())) {
                tDebug::Log(tDebug::DEBUG_WARNING) << "tCompoundMeshLoader - compoundmesh " << name << ": element "
                                                   << elementName << " names no joint of the skeleton" << LOG_END;
                // The rejected element still uses its record, so later ones keep their place in
                // file order: with a count of 3 and a bad second element, records 0 and 2 are
                // filled and 1 stays empty.
                ++next;
            } else {
                tSafeEntityCaster<tDrawable> isDrawable;
                tDrawable* drawable =
                    store ? tSafeEntityCaster<tDrawable>::As(store->Find(isDrawable, tEntity::MakeUID(drawableName)))
                          : nullptr;
                // Without a skeleton no joint can be checked: the element keeps no drawable.
                mesh->SetElement(next++, tEntity::MakeUID(elementName), static_cast<int>(joint),
                                 skeleton ? drawable : nullptr, visible);
            }
        }
        chunks->EndChunk();
    }
    mesh->ComputeBounds();
    return mesh;
}
