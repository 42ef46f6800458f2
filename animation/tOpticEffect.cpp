/*
 * Fades, places and draws coronas and lens flares, and builds them from chunks. Advance only
 * counts frames; Display turns the frames gathered since the last draw into a fade step, works out
 * the brightness, sets the device state and hands over to the DisplayEffect of the concrete
 * effect. Both DisplayEffect methods scale their colours by that brightness and draw textured
 * quads through a primitive stream. The loaders read fixed fields strictly in file order and check
 * that the reads stayed inside the chunk's own data before any sub-chunk is read.
 */
#include "tOpticEffect.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "gcPrimStream.h"
#include "m3dFrameRate.h"
#include "mddiRenderContext.h"
#include "tCamera.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tDebug.h"
#include "tFile.h"
#include "tMatrixStack.h"
#include "tParticleChannelLoader.h"
#include "tPlatform.h"
#include "tShader.h"
#include "tView.h"

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;

namespace {

// Clamped to 0 to 1; a value that is no number counts as below 0.
float Clamp01(float value) {
    // Written as a negated test because every comparison with NaN is false; value <= 0 would let
    // NaN through.
    if (!(value > 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

// The frame as a whole number, truncated; frames beyond the 32-bit range are held at its limits.
int32_t WholeFrame(float frame) {
    // NaN and out-of-range values are sorted out first because converting them to an integer is
    // undefined in C++. The upper test uses 2147483648 since a float cannot hold INT32_MAX
    // exactly.
    if (!(frame == frame)) return 0;
    if (frame >= 2147483648.0f) return INT32_MAX;
    if (frame <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(frame);
}

// The render state an optic effect draws with, taken at Display.
struct Drawing {
    // Borrowed pointers: no reference is taken, so a Drawing is meant to live only for the length
    // of one draw call.
    tContext* context = nullptr;
    tCamera* camera = nullptr;
    mddiRenderContext* device = nullptr;
    tMatrixStack* stack = nullptr;

    // Each step tolerates a null from the one before, so a missing platform, context or view ends
    // as null members instead of a crash.
    Drawing() {
        tPlatform* platform = tPlatform::GetPlatform();
        context = platform ? platform->GetContext() : nullptr;
        device = platform ? platform->GetRenderDevice() : nullptr;
        tView* view = context ? context->GetView() : nullptr;
        camera = view ? view->GetCamera() : nullptr;
        stack = context ? context->GetMatrixStack(M3D_MATRIX_WORLD) : nullptr;
    }
    // The context needs no test of its own: the stack can only be non-null when the context was.
    bool Ready() const { return camera && device && stack; }
};

mddiShader* DeviceShader(tShader* shader) { return shader ? shader->GetShader() : nullptr; }

}  // namespace

// ---- tOpticEffect ----

void tOpticEffect::SetFrame(float f) {
    frame = f;
    // Frame 0 means restart, and Reset overwrites the frame just stored: with a range starting at
    // 10, SetFrame(0) leaves the frame at 10 and the intensity at 0.
    if (f == 0.0f) Reset();
}

void tOpticEffect::SetFrameRange(float start, float end) {
    Reset();
    rangeStart = start;
    rangeEnd = end;
}

// At 40 ms per frame, a step of 100 ms adds 2.5 frames to both counters. Passing the range's end
// latches fadeOut, which stays set until Reset; a range end of 0 or below means the effect has no
// end.
void tOpticEffect::Advance(float milliseconds) {
    const float frames = milliseconds / msPerFrame;
    framesSinceLastDraw += frames;
    frame += frames;
    if (frame > rangeEnd && rangeEnd > 0.0f) fadeOut = true;
}

// Intensity goes back to 0, so the effect fades in again from the next Display. A range start
// below 0 counts as 0.
void tOpticEffect::Reset() {
    framesSinceLastDraw = 0.0f;
    frame = rangeStart > 0.0f ? rangeStart : 0.0f;
    fadeOut = false;
    intensity = 0.0f;
}

mddiColour tOpticEffect::Scaled(mddiColour colour, float intensity) {
    const float k = Clamp01(intensity);
    const uint32_t word = colour;
    uint32_t out = word & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float channel = static_cast<float>((word >> shift) & 0xFFu) * k;
        out |= (static_cast<uint32_t>(channel) & 0xFFu) << shift;
    }
    return out;
}

void tOpticEffect::Display() {
    const Drawing drawing;
    if (!drawing.Ready()) return;
    tCamera* camera = drawing.camera;
    Vector world, cam, view(0.0f, 0.0f, 0.0f);
    drawing.context->ObjectToWorld(position, &world);
    camera->WorldToCamera(world, &cam);
    camera->CameraToView(cam, &view);
    // Behind the near plane nothing changes: the frames since the last draw keep counting.
    if (cam.z < camera->GetNearPlane()) return;

    // Passing the range's end and leaving the camera's view are treated alike: the effect fades
    // down over the following draws instead of vanishing at once. Five frames at a rate of 0.1
    // change the intensity by 0.5.
    const bool visible = !fadeOut && camera->SphereVisibleCamera(cam, visibilityRadius);
    const float step = framesSinceLastDraw * fadeRate;
    if (visible) {
        // A rate of about 0 means no fade: the intensity jumps straight to 1 here, and to 0 in the
        // other branch. RateOfTime gives such a rate for a fade time of 0.
        if (intensity >= 1.0f || !(fadeRate > 1e-7f)) intensity = 1.0f;
        else intensity = Clamp01(intensity + step);
    } else {
        if (intensity <= 0.0f || fadeRate <= 0.0f) intensity = 0.0f;
        else intensity = Clamp01(intensity - step);
    }

    // The edge falloff works on a copy, so that it dims this draw without feeding back into the
    // fade kept in intensity.
    float drawn = intensity;
    // Squared distance from the view's origin; edgeFade is a squared radius too, so no root is
    // needed. The falloff is linear in the square: with edgeFade 1 and a point 0.5 away, s is 0.25
    // and the factor 0.75.
    const float s = view.x * view.x + view.y * view.y;
    if (edgeFade > 0.0f && s > 0.0f) {
        if (s > edgeFade) return;
        drawn *= (edgeFade - s) / edgeFade;
    }

    mddiRenderContext* device = drawing.device;
    // The three device settings are remembered here and put back after the draw, so whatever is
    // drawn next sees them unchanged. An exit added between the two groups would have to restore
    // them as well.
    const bool fogWas = device->IsFogEnabled();
    const bool zWriteWas = device->GetZWrite();
    const bool zTestWas = device->IsZBufferEnabled();
    // The effect can switch fog off for itself but never on when the scene has none.
    device->EnableFog(fogWas && fog);
    device->SetZWrite(depthWrite);
    device->EnableZBuffer(depthTest);
    DisplayEffect(world, drawn);
    device->EnableZBuffer(zTestWas);
    device->SetZWrite(zWriteWas);
    device->EnableFog(fogWas);
    framesSinceLastDraw = 0.0f;
}

// ---- tCorona ----

tCorona::~tCorona() { SetShader(nullptr); }

void tCorona::SetShader(tShader* s) {
    // The new reference is taken before the old one is released, so setting the shader already
    // held cannot destroy it in between.
    if (s) s->AddRef();
    if (shader) shader->Release();
    shader = s;
}

void tCorona::DisplayEffect(const Vector& worldPosition, float intensity) {
    const Drawing drawing;
    if (!drawing.Ready()) return;
    // The cell of the frame in the strip; a strip without cells or frames per cell shows it whole.
    float u0 = 0.0f, u1 = 1.0f;
    if (framesPerCell > 0 && numCells > 0) {
        // Both steps are whole-number arithmetic, and the strip repeats. With 4 frames per cell
        // and 8 cells, frame 37.6 becomes 37, 37 / 4 is 9, and 9 % 8 picks cell 1, so u runs from
        // 0.125 to 0.25.
        const int32_t k = WholeFrame(frame) / framesPerCell % numCells;
        u0 = static_cast<float>(k) / static_cast<float>(numCells);
        u1 = static_cast<float>(k + 1) / static_cast<float>(numCells);
    }
    const mddiColour c = Scaled(colour, intensity);

    Vector p;
    drawing.camera->GetWorldToCameraMatrix()->Transform(worldPosition, &p);
    float w = halfWidth, h = halfHeight;
    // Without worldSize the half sizes are multiplied by the camera depth, which cancels
    // perspective and keeps the size on screen constant: 0.1 at depth 20 becomes 2.
    if (!worldSize) w *= p.z, h *= p.z;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    drawing.stack->Push();
    if (orientation == FACE_CAMERA) {
        // Camera space: the quad is placed at the corona's own position.
        x = p.x, y = p.y, z = p.z;
        // The corners are already in camera space, so the object's matrix must not be applied to
        // them again.
        drawing.stack->LoadIdentity();
    } else {
        Vector eye;
        drawing.camera->GetWorldPosition(&eye);
        const Vector heading(-eye.x, -eye.y, -eye.z);
        // A heading with no length in the turning plane has no direction: no turn, rather than a
        // matrix of NaN.
        Matrix turn = OrvanicMathLibrary::identity;
        if (orientation == HEADING_YZ && (heading.y != 0.0f || heading.z != 0.0f))
            turn.FillHeadingYZ(heading);
        else if (orientation == HEADING_XZ && (heading.x != 0.0f || heading.z != 0.0f))
            turn.FillHeadingXZ(heading);
        else if (orientation == HEADING_XY && (heading.x != 0.0f || heading.y != 0.0f))
            turn.FillHeadingXY(heading);
        // An orientation that matches no branch, or a heading without length, multiplies by the
        // identity and leaves the quad unturned.
        drawing.stack->Multiply(turn);
    }
    // Rows are x, y, u, v in strip order: top left, top right, bottom left, bottom right. Another
    // order would fold the strip's two triangles over each other.
    const float corners[4][4] = {{x - w, y + h, u0, 1}, {x + w, y + h, u1, 1}, {x - w, y - h, u0, 0}, {x + w, y - h, u1, 0}};
    gcPrimStream* stream = drawing.device->BeginPrims(DeviceShader(shader), PRIM_TRIANGLE_STRIP, MDDI_VERTEX_COLOUR | 1u, 4);
    // Without a stream only the vertices are skipped; EndPrims and Pop still run, so the matrix
    // stack stays balanced.
    if (stream)
        for (const auto& v : corners) {
            const mddiVector at(v[0], v[1], z);
            const mddiVector2 uv(v[2], v[3]);
            stream->Vertex(&at, c, &uv);
        }
    drawing.device->EndPrims(stream);
    drawing.stack->Pop();
}

// ---- tLensFlare ----

tLensFlare::tLensFlare(unsigned n) {
    if (n == 0) return;
    flares = new (std::nothrow) Flare[n];
    // The count is set only once the array exists, so loops bounded by it never touch a null
    // array.
    if (flares) count = n;
}

tLensFlare::~tLensFlare() {
    for (unsigned i = 0; i < count; ++i)
        if (flares[i].shader) flares[i].shader->Release();
    delete[] flares;
}

// The index must be below the flare count; ReadFlares tests this before it calls. As with the
// corona, the new reference comes before the release.
void tLensFlare::SetShader(unsigned i, tShader* s) {
    if (s) s->AddRef();
    if (flares[i].shader) flares[i].shader->Release();
    flares[i].shader = s;
}

// Draws the whole set as one batch of triangles with the shader of flare 0, so the shaders of the
// later flares have no effect on the drawing.
void tLensFlare::DisplayEffect(const Vector& worldPosition, float intensity) {
    if (count == 0) return;
    const Drawing drawing;
    if (!drawing.Ready()) return;
    Vector cam;
    drawing.camera->WorldToCamera(worldPosition, &cam);
    drawing.stack->Push();
    drawing.stack->LoadIdentity();
    gcPrimStream* stream = drawing.device->BeginPrims(DeviceShader(flares[0].shader), PRIM_TRIANGLES, MDDI_VERTEX_COLOUR | 1u,
                                                      static_cast<int>(6 * count));
    if (stream)
        for (unsigned i = 0; i < count; ++i) {
            const Flare& f = flares[i];
            // Places the flare on the line from the light through the view's axis: distance 0 is
            // on the light, 1 on the axis, 2 mirrored beyond it. With cam.x = 4, a distance of 0.5
            // gives x = 2 and a distance of 2 gives x = -4. All flares share the light's depth.
            const float x = cam.x * (1.0f - f.distance), y = cam.y * (1.0f - f.distance);
            const float w = f.halfWidth * cam.z, h = f.halfHeight * cam.z;
            const mddiColour c = Scaled(f.colour, intensity);
            const float a[4] = {x + w, y + h, 1, 1}, b[4] = {x - w, y + h, 0, 1};
            const float cc[4] = {x - w, y - h, 0, 0}, d[4] = {x + w, y - h, 1, 0};
            // Two triangles with the same winding that share the diagonal from a to cc. These six
            // vertices per flare must match the 6 * count announced to BeginPrims.
            for (const float* v : {a, cc, b, a, d, cc}) {
                const mddiVector at(v[0], v[1], cam.z);
                const mddiVector2 uv(v[2], v[3]);
                stream->Vertex(&at, c, &uv);
            }
        }
    drawing.device->EndPrims(stream);
    drawing.stack->Pop();
}

// ---- Loaders ----

namespace {

void Warn(unsigned int chunk, const char* name, const char* what) {
    char text[400];
    // snprintf cuts the text to the buffer and terminates it, so a long name shortens the message
    // instead of overrunning.
    std::snprintf(text, sizeof text, "chunk 0x%X %s: %s", chunk, name, what);
    tDebug::Message(tDebug::DEBUG_WARNING, text);
}

// The name is read whether or not a shader is found, which keeps the file position right for the
// next field. No reference is added here; SetShader takes it.
tShader* Shader(tChunkFile* chunks, tEntityStore* store) {
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    return m3d::FindShader(store, tEntity::MakeUID(name));
}

// The newer chunks' fade time as a rate per frame.
float RateOfTime(float time) { return time > 0.0f ? 1.0f / time : 0.0f; }
// The older chunks' rate, through the time it stands for.
float RateOfRate(float rate) { return rate > 0.0f ? 1.0f / (1.0f / rate) : 0.0f; }

void ReadPosition(tChunkFile* chunks, tOpticEffect* effect) {
    // Created before the first read, so that Check can judge the reads that follow. When it fails,
    // the effect keeps the position it had.
    const tParticleChunkData own(chunks);
    Vector p;
    p.x = chunks->GetFloat();
    p.y = chunks->GetFloat();
    p.z = chunks->GetFloat();
    if (own.Check("optic position")) effect->position = p;
}

// The effect when its own fields stayed inside its own data; else it is destroyed.
tEntity* Checked(tOpticEffect* effect, const tParticleChunkData& own, const char* name) {
    if (own.Check(name)) return effect;
    effect->Release();
    return nullptr;
}

// The flare sub-chunks in order, then the position sub-chunk (of the newer chunk only).
void ReadFlares(tChunkFile* chunks, tEntityStore* store, tLensFlare* flare, unsigned int flareId, bool positions) {
    // next moves on only after an accepted flare, so a rejected record leaves its slot to the
    // following one. Flare chunks beyond the count are passed over.
    unsigned next = 0;
    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        if (id == flareId && next < flare->GetNumFlares()) {
            const tParticleChunkData own(chunks);
            // Fields go into locals in file order and reach the flare only after Check, so a short
            // record cannot leave a half-filled slot.
            tShader* shader = Shader(chunks, store);
            const mddiColour colour = chunks->GetFile()->GetDWord();
            const float distance = chunks->GetFloat();
            const float width = chunks->GetFloat();
            const float height = chunks->GetFloat();
            if (own.Check("flare")) {
                flare->SetShader(next, shader);
                flare->SetColour(next, colour);
                flare->SetDistance(next, distance);
                flare->SetWidth(next, width);
                flare->SetHeight(next, height);
                ++next;
            }
        } else if (id == m3d::CHUNK_OPTIC_POSITION && positions) {
            ReadPosition(chunks, flare);
        }
        chunks->EndChunk();
    }
}

// A lens flare of the file's count; null, with a warning, when the count is too large to draw or
// its flares cannot be had.
tLensFlare* NewLensFlare(unsigned int chunk, const char* name, uint32_t count) {
    // Tested before the allocation, so an oversized count from the file never reaches new.
    if (count > tLensFlareLoader::MAX_FLARES) {
        Warn(chunk, name, "more flares than one primitive holds; refused");
        return nullptr;
    }
    tLensFlare* flare = new (std::nothrow) tLensFlare(count);
    // The constructor cannot return an error, so a count that differs from the request is the sign
    // of a failed allocation. A count of 0 passes and gives a lens flare that draws nothing.
    if (flare && flare->GetNumFlares() != count) {
        flare->Release();
        flare = nullptr;
    }
    if (!flare) Warn(chunk, name, "no memory for the flares; refused");
    return flare;
}

}  // namespace

tEntity* tCoronaLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    const tParticleChunkData own(chunks);
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    tCorona* corona = new (std::nothrow) tCorona();
    if (!corona) return nullptr;
    corona->SetName(name);
    file->GetDWord();  // version
    corona->SetShader(Shader(chunks, store));
    corona->SetColour(file->GetDWord());
    const int32_t framesPerCell = static_cast<int32_t>(file->GetDWord());
    const int32_t cells = static_cast<int32_t>(file->GetDWord());
    // The values are read as signed, so 0xFFFFFFFF arrives as -1; zero and negative values leave
    // the corona's defaults in place.
    if (framesPerCell > 0) corona->framesPerCell = framesPerCell;
    if (cells > 0) corona->numCells = cells;
    // The file holds full sizes, while drawing works outwards from the centre with half sizes.
    corona->halfWidth = 0.5f * chunks->GetFloat();
    corona->halfHeight = 0.5f * chunks->GetFloat();
    corona->visibilityRadius = chunks->GetFloat();
    // A fade time of 20 gives a rate of 0.05 per frame, a full fade over 20 frames.
    corona->fadeRate = RateOfTime(chunks->GetFloat());
    const float edge = chunks->GetFloat();
    // Squared once here because Display compares it with a squared distance: an edge of 0.8 is
    // stored as 0.64.
    corona->edgeFade = edge * edge;
    corona->worldSize = file->GetDWord() != 0;
    const float rate = chunks->GetFloat();
    // A rate of 25 gives 40 ms per frame. Zero or below keeps the default, which also avoids a
    // division by zero.
    if (rate > 0.0f) corona->msPerFrame = 1000.0f / rate;
    corona->orientation = static_cast<int32_t>(file->GetDWord());
    // On failure the corona has already been released, so it must not be touched after this line.
    if (!Checked(corona, own, name)) return nullptr;
    while (chunks->ChunksRemaining()) {
        if (chunks->BeginChunk() == m3d::CHUNK_OPTIC_POSITION) ReadPosition(chunks, corona);
        chunks->EndChunk();
    }
    return corona;
}

// In this layout the position is one of the fixed fields and no sub-chunks are read. Cell strip,
// frame rate and orientation are absent, so they keep the corona's defaults.
tEntity* tCoronaLoaderV13::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    const tParticleChunkData own(chunks);
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    tCorona* corona = new (std::nothrow) tCorona();
    if (!corona) return nullptr;
    corona->SetName(name);
    file->GetDWord();  // version
    corona->position.x = chunks->GetFloat();
    corona->position.y = chunks->GetFloat();
    corona->position.z = chunks->GetFloat();
    corona->visibilityRadius = chunks->GetFloat();
    corona->fadeRate = RateOfRate(chunks->GetFloat());
    const float edge = chunks->GetFloat();
    corona->edgeFade = edge * edge;
    // The value is dropped but must be read, or the shader name after it would start at the wrong
    // place.
    file->GetDWord();  // reserved
    corona->SetShader(Shader(chunks, store));
    corona->SetColour(file->GetDWord());
    corona->halfWidth = 0.5f * chunks->GetFloat();
    corona->halfHeight = 0.5f * chunks->GetFloat();
    corona->worldSize = file->GetDWord() != 0;
    return Checked(corona, own, name);
}

tEntity* tLensFlareLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    const tParticleChunkData own(chunks);
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    const uint32_t count = file->GetDWord();
    const float radius = chunks->GetFloat();
    const float fadeTime = chunks->GetFloat();
    const float edge = chunks->GetFloat();
    const float rate = chunks->GetFloat();
    // The header is held in locals until this check, so nothing has been allocated yet and a bad
    // header needs no clean-up.
    if (!own.Check(name)) return nullptr;
    tLensFlare* flare = NewLensFlare(m3d::CHUNK_LENS_FLARE, name, count);
    if (!flare) return nullptr;
    flare->SetName(name);
    flare->visibilityRadius = radius;
    flare->fadeRate = RateOfTime(fadeTime);
    flare->edgeFade = edge * edge;
    flare->msPerFrame = 1000.0f / m3d::CheckFrameRate(rate, m3d::CHUNK_LENS_FLARE);
    // Position sub-chunks are accepted here and may stand anywhere among the flares.
    ReadFlares(chunks, store, flare, m3d::CHUNK_FLARE, true);
    return flare;
}

tEntity* tLensFlareLoaderV13::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    const tParticleChunkData own(chunks);
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    const uint32_t count = file->GetDWord();
    Vector p;
    p.x = chunks->GetFloat();
    p.y = chunks->GetFloat();
    p.z = chunks->GetFloat();
    const float radius = chunks->GetFloat();
    const float fadeRate = chunks->GetFloat();
    const float edge = chunks->GetFloat();
    file->GetDWord();  // reserved
    if (!own.Check(name)) return nullptr;
    tLensFlare* flare = NewLensFlare(m3d::CHUNK_LENS_FLARE_V13, name, count);
    if (!flare) return nullptr;
    flare->SetName(name);
    flare->position = p;
    flare->visibilityRadius = radius;
    flare->fadeRate = RateOfRate(fadeRate);
    flare->edgeFade = edge * edge;
    // The position came from the header, so a position sub-chunk met here is skipped rather than
    // overriding it.
    ReadFlares(chunks, store, flare, m3d::CHUNK_FLARE_V13, false);
    return flare;
}
