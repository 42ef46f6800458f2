// Fuzz target: vertex memory images built into primitive buffers as the geometry loader builds
// them (Create from the descriptor table, Lock, SetMemImageParam, the vertex data copied in,
// Unlock, SetIndexBufferSize, the list copied in through LockIndexBuffer, UnlockIndexBuffer),
// then drawn with the call log and the rasteriser on.
//
// Input: four big-endian 16-bit sizes (descriptor table, vertex data, list, the count given to
// UnlockIndexBuffer), then the table, the data and the list, each cut to what the input holds
// (tools/mem_image_writer.h writes such inputs; zvmemimage the seeds).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "byte_order.h"
#include "gcContext.h"
#include "gcDevice.h"
#include "gcDisplay.h"
#include "gcPrimBuffer.h"
#include "gx_control.h"
#include "os_control.h"
#include "tDebug.h"

namespace {

int g_Errors = 0;

struct Scene {
    gcDevice* device = nullptr;
    gcContext* context = nullptr;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scene& scene = Get();
    if (size < 8) return 0;
    const uint16_t tableSize = ReadBE16(data), dataSize = ReadBE16(data + 2), listSize = ReadBE16(data + 4);
    const uint16_t count = ReadBE16(data + 6);
    const uint8_t* p = data + 8;
    const uint8_t* end = data + size;
    std::vector<uint8_t> table = Take(p, end, tableSize);
    const std::vector<uint8_t> vertexData = Take(p, end, dataSize);
    const std::vector<uint8_t> list = Take(p, end, listSize);
    table.resize(tableSize);  // the table the loader read, short input padded with zeros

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
