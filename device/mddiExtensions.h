// The optional extensions a render context hands out through GetExtension.
#pragma once
#include "mddiObject.h"

class mddiPrimBuffer;
class mddiShader;
class mddiTexture;

// MDDI_EXT_HARDWARE_SKINNING: skinned meshes drawn with a matrix palette.
class mddiExtHardwareSkinning : public mddiObject {
public:
    virtual mddiPrimBuffer* NewPrimBuffer(unsigned int vertexFormat, mddiHint hint) = 0;  // 4
    virtual int MaxMatrixPaletteSize(unsigned int vertexFormat) = 0;                       // 5
    virtual void Begin() = 0;                                                              // 6
    virtual void End() = 0;                                                                // 7
    virtual void SetMatrix(unsigned int index, const mddiMatrix* matrix) = 0;              // 8
    virtual void DrawSkin(mddiShader* shader, mddiPrimBuffer* buffer) = 0;                 // 9
};

// MDDI_EXT_BUFFER_COPY: copies of the depth, colour and alpha buffers into textures.
class mddiExtBufferCopy : public mddiObject {
public:
    virtual mddiTexture* CreateZTexture(int width, int height, int depth) = 0;                     // 4
    virtual mddiTexture* CreateBackTexture(int width, int height, int depth, bool flag) = 0;       // 5
    virtual mddiTexture* CreateAlphaTexture(int width, int height, int depth) = 0;                 // 6
    virtual bool CopyZBuf(mddiTexture* texture, bool a) = 0;                                       // 7
    virtual bool CopyBackBuf(mddiTexture* texture, bool a) = 0;                                    // 8
    virtual bool CopyAlphaBuf(mddiTexture* texture, bool a, int b, int c) = 0;                     // 9
};

// MDDI_EXT_MEM_REGISTRATION: registration of a memory callback.
class mddiExtMemRegistration : public mddiObject {
public:
    class CallBack;
    virtual void Register(CallBack* callback) = 0;  // 4
};
