#include "tBillboardQuad.h"

#include <new>

#include "gcPrimStream.h"
#include "mddiRenderContext.h"
#include "tCamera.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tDebug.h"
#include "tFile.h"
#include "tMatrixStack.h"
#include "tPlatform.h"
#include "tShader.h"
#include "tView.h"

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;

tBillboardQuad::~tBillboardQuad() { SetShader(nullptr); }

void tBillboardQuad::SetShader(tShader* s) {
    if (s) s->AddRef();
    if (shader) shader->Release();
    shader = s;
}

void tBillboardQuad::Display() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    mddiRenderContext* device = platform ? platform->GetRenderDevice() : nullptr;
    tView* view = context ? context->GetView() : nullptr;
    tCamera* camera = view ? view->GetCamera() : nullptr;
    tMatrixStack* stack = context ? context->GetMatrixStack(M3D_MATRIX_WORLD) : nullptr;
    // Without a device shader there is nothing to draw with: said once per quad.
    mddiShader* deviceShader = shader ? shader->GetShader() : nullptr;
    if (!deviceShader && !warnedNoShader) {
        warnedNoShader = true;
        tDebug::Log(tDebug::DEBUG_WARNING) << "tBillboardQuad - a quad without a shader is not drawn" << LOG_END;
    }
    if (!device || !camera || !stack || !deviceShader) return;

    // The quad may switch fog off for itself, never on.
    const bool fogWas = device->IsFogEnabled();
    device->EnableFog(fog && fogWas);
    const bool zWriteWas = device->GetZWrite();
    device->SetZWrite(depthWrite);
    const bool zTestWas = device->IsZBufferEnabled();
    device->EnableZBuffer(depthTest);

    const Matrix& world = context->GetWorldMatrix();
    const Vector position(world.m[12], world.m[13], world.m[14]);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    stack->Push();
    if (axisMode == SCREEN_ALIGNED) {
        // Camera space: the quad's size is in camera units whatever the object's scale.
        Vector q;
        camera->GetWorldToCameraMatrix()->Transform(position, &q);
        x = q.x, y = q.y, z = q.z;
        stack->LoadIdentity();
    } else {
        Vector eye;
        camera->GetWorldPosition(&eye);
        const Vector d(position.x - eye.x, position.y - eye.y, position.z - eye.z);
        // The turn happens in the object's own space. With the camera on the turning axis the
        // heading has no direction: the quad keeps no turn rather than a matrix of NaN.
        Matrix turn = OrvanicMathLibrary::identity;
        if (axisMode == TURN_ABOUT_X && (d.y != 0.0f || d.z != 0.0f))
            turn.FillHeadingYZ(d);
        else if (axisMode == TURN_ABOUT_Y && (d.x != 0.0f || d.z != 0.0f))
            turn.FillHeadingXZ(d);
        else if (axisMode == TURN_ABOUT_Z && (d.x != 0.0f || d.y != 0.0f))
            turn.FillHeadingXY(d);
        stack->Multiply(turn);
    }

    // Top-left, top-right, bottom-left, bottom-right: a strip of two triangles, v = 1 at the top.
    const float hw = halfWidth, hh = halfHeight;
    const float corners[4][4] = {{0, 1, x - hw, y + hh}, {1, 1, x + hw, y + hh}, {0, 0, x - hw, y - hh}, {1, 0, x + hw, y - hh}};
    gcPrimStream* stream = device->BeginPrims(deviceShader, PRIM_TRIANGLE_STRIP, MDDI_VERTEX_COLOUR | 1u, 4);
    if (stream)
        for (const auto& c : corners) {
            const mddiVector at(c[2], c[3], z);
            const mddiVector2 uv{c[0], c[1]};
            stream->Vertex(&at, colour, &uv);
        }
    device->EndPrims(stream);
    stack->Pop();

    device->EnableZBuffer(zTestWas);
    device->SetZWrite(zWriteWas);
    device->EnableFog(fogWas);
}

tEntity* tBillboardQuadLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    const uint32_t version = file->GetDWord();

    tBillboardQuad* quad = new (std::nothrow) tBillboardQuad();
    if (!quad) return nullptr;
    quad->SetName(name);
    char shaderName[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(shaderName);
    quad->SetShader(m3d::FindShader(store, tEntity::MakeUID(shaderName)));
    quad->colour = file->GetDWord();
    quad->halfWidth = chunks->GetFloat() * 0.5f;
    quad->halfHeight = chunks->GetFloat() * 0.5f;
    quad->depthTest = file->GetDWord() != 0;
    quad->depthWrite = file->GetDWord() != 0;
    quad->fog = file->GetDWord() != 0;
    if (version == tBillboardQuadLoader::AXIS_MODE_VERSION) quad->axisMode = file->GetDWord();
    return quad;
}
