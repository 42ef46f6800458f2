// The buffer-copy extension.
#include "gcExtBufferCopy.h"

#include "gcContext.h"
#include "gcDevice.h"
#include "gcTexture.h"
#include "gx.h"

// Makes textures that can receive parts of the embedded frame buffer and copies depth, colour or
// alpha into them. The three Create methods differ only in what they pass to Make, and the three
// Copy methods only choose a hardware format before handing over to Copy. Copy checks the size,
// locks level 0, lets the processor write it and unlocks, so a refused request leaves the texture
// untouched.
mddiTexture* gcExtBufferCopy::Make(int width, int height, int depth, int alphaDepth, mddiTextureType type) {
    auto* texture = m_Device ? static_cast<gcTexture*>(m_Device->NewTexture(m_Context)) : nullptr;
    if (!texture) return nullptr;
    if (!texture->Create(width, height, depth, alphaDepth, 0, type, TEXTURE_USAGE_DEFAULT)) {
        texture->Release();
        return nullptr;
    }
    texture->SetSwizzleEnable(false);
    // Builds the hardware texture object.
    texture->Lock(0, nullptr);
    texture->Unlock(0);
    return texture;
}

mddiTexture* gcExtBufferCopy::CreateZTexture(int width, int height, int depth) {
    return Make(width, height, depth, 0, TEXTURE_DEPTH);
}

mddiTexture* gcExtBufferCopy::CreateBackTexture(int width, int height, int depth, bool alpha) {
    return Make(width, height, depth, !alpha ? 0 : (depth == 32 ? 8 : 1), TEXTURE_RGB);
}

mddiTexture* gcExtBufferCopy::CreateAlphaTexture(int width, int height, int bits) {
    return Make(width, height, bits, bits, TEXTURE_LUMINANCE);
}

bool gcExtBufferCopy::Copy(gcTexture* texture, uint32_t format, bool clear) {
    const auto w = static_cast<uint16_t>(texture->GetWidth()),
               h = static_cast<uint16_t>(texture->GetHeight());
    // The copy must fit the level it writes.
    if (hostGxGetTexBufferSize(w, h, format, false, 0) > texture->GetLevelBytes(0)) return false;
    // A level that cannot be locked ends the call before any copy command is sent.
    if (!texture->Lock(0, nullptr)) return false;
    hostGxSetTexCopySrc(0, 0, w, h);
    hostGxSetTexCopyDst(w, h, format, false);
    // Into the level's start (the lock of a swizzled texture presents its last row), and the
    // unlock leaves the copied tiles as they are.
    hostGxCopyTex(texture->GetLevel(0), clear);
    // Makes later drawing wait for the copy; the texture cache is then dropped because it may
    // still hold the old texels.
    hostGxPixModeSync();
    hostGxInvalidateTexAll();
    // The texture's own setting is put back after the unlock, so later locks behave as they did
    // before the copy.
    const bool swizzle = texture->GetSwizzleEnable();
    texture->SetSwizzleEnable(false);
    texture->Unlock(0);
    texture->SetSwizzleEnable(swizzle);
    return true;
}

bool gcExtBufferCopy::CopyZBuf(mddiTexture* texture, bool clear) {
    gcTexture* t = dynamic_cast<gcTexture*>(texture);
    if (!t) return false;
    switch (t->GetDepth()) {
        case 24:
            // Z24X8 takes four bytes per texel, so 64 x 64 needs 16384 bytes, against 8192 for
            // Z16; Copy refuses a level smaller than that.
            return Copy(t, HOST_GX_TF_Z24X8, clear);
        case 16:
            return Copy(t, HOST_GX_TF_Z16, clear);
        case 8:
            return Copy(t, HOST_GX_TF_Z8, clear);
        default:
            return false;
    }
}

bool gcExtBufferCopy::CopyBackBuf(mddiTexture* texture, bool clear) {
    gcTexture* t = dynamic_cast<gcTexture*>(texture);
    return t && Copy(t, t->GXTextureFormat(), clear);
}

bool gcExtBufferCopy::CopyAlphaBuf(mddiTexture* texture, bool clear, int bits, int alphaBits) {
    gcTexture* t = dynamic_cast<gcTexture*>(texture);
    if (!t || bits > 8 || alphaBits > bits || alphaBits == 0) return false;
    // Bits 8 with alpha bits 4 gives IA4, while 8 with 8 and 4 with 4 give A8. Both formats take
    // one byte per texel, which level 0 must have room for.
    return Copy(t, bits == 8 && alphaBits == 4 ? HOST_GX_TF_IA4 : HOST_GX_TF_A8, clear);
}
