// Fuzz target: vertex memory images built into primitive buffers as the geometry loader builds
// them (Create from the descriptor table, Lock, SetMemImageParam, the vertex data copied in,
// Unlock, SetIndexBufferSize, the list copied in through LockIndexBuffer, UnlockIndexBuffer),
// then drawn with the call log and the rasteriser on. In the second mode the bytes are a
// matrix-indexed skin image, built the same way into the skinning extension's buffer
// (NewPrimBuffer(format, 1)) and drawn with a palette made from the input's last bytes: its
// blended vertices must stay inside the skinning ring.
//
// Input: four big-endian 16-bit sizes (descriptor table, vertex data, list, the count given to
// UnlockIndexBuffer; the table size's top bit chooses the skin mode), then the table, the data
// and the list, each cut to what the input holds; what is left seeds the skin palette
// (tools/mem_image_writer.h writes such inputs; zvmemimage the seeds).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "byte_order.h"
#include "gcContext.h"
#include "gcDevice.h"
#include "gcDisplay.h"
#include "gcExtHardwareSkinning.h"
#include "gcMISkinBuffer.h"
#include "gcPrimBuffer.h"
#include "gx_control.h"
#include "os_control.h"
#include "tDebug.h"

namespace {

int g_Errors = 0;

struct Scene {
    gcDevice* device = nullptr;
    gcContext* context = nullptr;
    gcExtHardwareSkinning* skinning = nullptr;
};

Scene& Get() {
    static Scene scene = [] {
        Scene s;
        hostOsControlSetVirtualTime(true);
        for (tDebug::Handler& h : tDebug::debugHandlers[tDebug::DEBUG_ERROR]) h = nullptr;
        tDebug::debugHandlers[tDebug::DEBUG_ERROR][0] = [](const char*) { ++g_Errors; };
        mddiDevice* d = nullptr;
        mddiCreate(MDDI_VERSION_MAJOR, MDDI_VERSION_MINOR, &d);
        s.device = static_cast<gcDevice*>(d);
        auto* display = static_cast<gcDisplay*>(s.device->NewDisplay(0));
        display->InitDisplay(640, 480, 32, DISPLAY_NTSC, 2, 1, 0);
        s.context = static_cast<gcContext*>(s.device->NewRenderContext(display));
        if (!s.context || !hostGxControlSetRasterizer(true)) std::abort();
        hostGxControlSetLogging(true);
        // A small corner of the screen in pixel projection keeps the drawing cheap.
        const mddiRect corner{0, 0, 64, 64};
        s.context->SetScissor(&corner);
        s.context->SetProjectionMode(PROJECTION_PIXELS);
        s.context->IdentityMatrix(MATRIX_MODELVIEW);
        s.context->SetCullMode(CULL_NONE);
        s.skinning = static_cast<gcExtHardwareSkinning*>(s.context->GetExtension(MDDI_EXT_HARDWARE_SKINNING));
        if (!s.skinning) std::abort();
        return s;
    }();
    return scene;
}

// The next `n` bytes of the input, fewer where it ends.
std::vector<uint8_t> Take(const uint8_t*& p, const uint8_t* end, size_t n) {
    const size_t have = static_cast<size_t>(end - p) < n ? static_cast<size_t>(end - p) : n;
    std::vector<uint8_t> bytes(p, p + have);
    p += have;
    return bytes;
}

// The skin mode: the image built as the prim-group loader builds it, drawn through DrawSkin with
// rotations, scales and translations drawn from `seed`.
void Skin(Scene& scene, std::vector<uint8_t>& table, const std::vector<uint8_t>& vertexData, uint16_t dataSize,
          const std::vector<uint8_t>& list, uint16_t listSize, uint16_t count, uint32_t seed) {
    g_Errors = 0;
    auto* buffer = static_cast<gcMISkinBuffer*>(scene.skinning->NewPrimBuffer(MDDI_VERTEX_NORMAL, static_cast<mddiHint>(1)));
    buffer->Create(static_cast<int>(table.size()), reinterpret_cast<char*>(table.data()));
    if (mddiPrimBufferStream* w = buffer->Lock()) {
        if (w->CheckMemImageVersion(gcPrimBuffer::MEM_IMAGE_VERSION)) {
            w->SetMemImageParam(dataSize);
            if (char* at = w->GetMemImagePtr()) std::memcpy(at, vertexData.data(), vertexData.size());
        }
        buffer->Unlock(w);
    }
    buffer->SetIndexBufferSize(listSize);
    if (unsigned short* at = buffer->LockIndexBuffer()) std::memcpy(at, list.data(), list.size());
    buffer->UnlockIndexBuffer(count);

    uint32_t x = seed | 1u;
    auto next = [&x] {  // xorshift: a value in [-1, 1)
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        return static_cast<float>(x & 0xFFFF) / 32768.0f - 1.0f;
    };
    scene.context->BeginFrame();
    scene.skinning->Begin();
    for (unsigned int i = 0; i < gcExtHardwareSkinning::PALETTE_SIZE; ++i) {
        const float a = next() * 3.2f, s = 1.0f + next() * 0.5f;
        const mddiMatrix m(s * std::cos(a), s * std::sin(a), 0, 0, -s * std::sin(a), s * std::cos(a), 0, 0, 0, 0, s, 0,
                           32 + next() * 16, 32 + next() * 16, next(), 1);
        scene.skinning->SetMatrix(i, &m);
    }
    const HostGxState& mirror = *hostGxControlState();
    const int draws = hostGxControlCountOp(HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE, 0);
    scene.skinning->DrawSkin(nullptr, buffer);
    scene.skinning->End();
    scene.context->EndFrame();
    // A refused buffer says so once and is not drawn; a drawn one wrote inside the ring, and its
    // list read nothing the parser had to stop at.
    if (g_Errors != (buffer->IsRefused() ? 1 : 0)) std::abort();
    const bool drawn = hostGxControlCountOp(HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE, 0) > draws;
    if (drawn == buffer->IsRefused()) std::abort();
    if (drawn) {
        const auto* ring = gcExtHardwareSkinning::mVertexBuffer;
        const auto* base = static_cast<const uint8_t*>(mirror.redirectBase);
        const size_t ringBytes = static_cast<size_t>(gcExtHardwareSkinning::mVertexBufferSize) *
                                 gcExtHardwareSkinning::ENTRY_BYTES;
        if (base < ring || base + mirror.redirectBytes > ring + ringBytes) std::abort();
        if (mirror.redirectBytes != static_cast<uint32_t>(buffer->RingBytes())) std::abort();
        if (hostGxControlState()->badDisplayLists != 0) std::abort();
    }
    buffer->Release();
    hostGxControlClearLog();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scene& scene = Get();
    if (size < 8) return 0;
    const bool skin = (data[0] & 0x80) != 0;
    const uint16_t tableSize = ReadBE16(data) & 0x7FFF, dataSize = ReadBE16(data + 2), listSize = ReadBE16(data + 4);
    const uint16_t count = ReadBE16(data + 6);
    const uint8_t* p = data + 8;
    const uint8_t* end = data + size;
    std::vector<uint8_t> table = Take(p, end, tableSize);
    const std::vector<uint8_t> vertexData = Take(p, end, dataSize);
    const std::vector<uint8_t> list = Take(p, end, listSize);
    table.resize(tableSize);  // the table the loader read, short input padded with zeros
    if (skin) {
        uint32_t seed = 0;
        for (; p < end; ++p) seed = seed * 31u + *p;
        Skin(scene, table, vertexData, dataSize, list, listSize, count, seed);
        return 0;
    }

    g_Errors = 0;
    auto* buffer = static_cast<gcPrimBuffer*>(scene.device->NewPrimBuffer(scene.context));
    buffer->Create(static_cast<int>(table.size()), reinterpret_cast<char*>(table.data()));
    if (mddiPrimBufferStream* w = buffer->Lock()) {
        if (w->CheckMemImageVersion(gcPrimBuffer::MEM_IMAGE_VERSION)) {
            w->SetMemImageParam(dataSize);
            if (char* at = w->GetMemImagePtr()) {
                const size_t room = static_cast<size_t>(w->GetMemImageLength());
                std::memcpy(at, vertexData.data(), vertexData.size() < room ? vertexData.size() : room);
            }
        }
        buffer->Unlock(w);
    }
    buffer->SetIndexBufferSize(listSize);
    if (unsigned short* at = buffer->LockIndexBuffer()) std::memcpy(at, list.data(), list.size());
    buffer->UnlockIndexBuffer(count);

    scene.context->BeginFrame();
    scene.context->DrawPrimBuffer(nullptr, buffer);
    scene.context->EndFrame();
    // A refused buffer says so once; a buffer that was drawn read nothing the parser had to stop at.
    if (g_Errors != (buffer->IsRefused() ? 1 : 0)) std::abort();
    if (!buffer->IsRefused() && buffer->GetDisplayList() && hostGxControlState()->badDisplayLists != 0) std::abort();
    buffer->Release();
    hostGxControlClearLog();
    return 0;
}
