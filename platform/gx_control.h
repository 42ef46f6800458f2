// Test and tool controls of the host graphics processor: the call log and the state mirror.
// Game code never includes this header.
//
// The state mirror is always kept: what every setter last set, the loaded matrices, lights,
// texture and palette objects, copy settings, and counts of what was drawn. The call log is off
// at power-on (the program) and switched on by tests: one typed record per call, read by index,
// from a mark, or as text for a failing test's message. The rasteriser is off until a test or
// tool switches it on; its embedded frame buffer and the RGB copy of each display copy are read
// back here.
#pragma once
#include <cstdint>

#include "gx.h"

extern "C" {

// ---- Operations ----------------------------------------------------------------------------------
// One per logged call of gx.h, in the header's order, then the calls of vi.h. Queries
// (hostGxGetTexBufferSize, the palette getters, hostViIsInitialized) are not logged.
enum HostGxOp : uint16_t {
    HOST_GX_OP_NONE = 0,
    HOST_GX_OP_INIT,
    HOST_GX_OP_SET_VIEWPORT,
    HOST_GX_OP_DRAW_DONE,
    HOST_GX_OP_SET_COPY_CLEAR,
    HOST_GX_OP_SET_PIXEL_FMT,
    HOST_GX_OP_SET_DISP_COPY_SRC,
    HOST_GX_OP_SET_DISP_COPY_DST,
    HOST_GX_OP_COPY_DISP,
    HOST_GX_OP_SET_CULL_MODE,
    HOST_GX_OP_CLEAR_VTX_DESC,
    HOST_GX_OP_SET_COLOR_UPDATE,
    HOST_GX_OP_SET_ALPHA_UPDATE,
    HOST_GX_OP_SET_CLIP_MODE,
    HOST_GX_OP_SET_PROJECTION,
    HOST_GX_OP_LOAD_POS_MTX_IMM,
    HOST_GX_OP_LOAD_NRM_MTX_IMM,
    HOST_GX_OP_SET_CURRENT_MTX,
    HOST_GX_OP_LOAD_TEX_MTX_IMM,
    HOST_GX_OP_SET_SCISSOR,
    HOST_GX_OP_INIT_LIGHT_ATTN,
    HOST_GX_OP_INIT_LIGHT_COLOR,
    HOST_GX_OP_INIT_LIGHT_POS,
    HOST_GX_OP_INIT_LIGHT_DIR,
    HOST_GX_OP_INIT_SPECULAR_DIR,
    HOST_GX_OP_LOAD_LIGHT_OBJ_IMM,
    HOST_GX_OP_SET_Z_MODE,
    HOST_GX_OP_SET_ALPHA_COMPARE,
    HOST_GX_OP_SET_FOG,
    HOST_GX_OP_SET_FOG_RANGE_ADJ,
    HOST_GX_OP_SET_VTX_ATTR_FMT,
    HOST_GX_OP_SET_VTX_DESC,
    HOST_GX_OP_SET_ARRAY,
    HOST_GX_OP_BEGIN,
    HOST_GX_OP_WRITE_U8,
    HOST_GX_OP_WRITE_U16,
    HOST_GX_OP_WRITE_U32,
    HOST_GX_OP_WRITE_F32,
    HOST_GX_OP_CALL_DISPLAY_LIST,
    HOST_GX_OP_INVALIDATE_VTX_CACHE,
    HOST_GX_OP_INIT_TEX_OBJ,
    HOST_GX_OP_INIT_TEX_OBJ_CI,
    HOST_GX_OP_INIT_TEX_OBJ_LOD,
    HOST_GX_OP_INIT_TLUT_OBJ,
    HOST_GX_OP_LOAD_TLUT,
    HOST_GX_OP_LOAD_TEX_OBJ,
    HOST_GX_OP_INVALIDATE_TEX_ALL,
    HOST_GX_OP_SET_TEV_ORDER,
    HOST_GX_OP_SET_TEV_COLOR_OP,
    HOST_GX_OP_SET_TEV_COLOR_IN,
    HOST_GX_OP_SET_TEV_ALPHA_OP,
    HOST_GX_OP_SET_TEV_ALPHA_IN,
    HOST_GX_OP_SET_TEV_K_COLOR_SEL,
    HOST_GX_OP_SET_TEV_K_ALPHA_SEL,
    HOST_GX_OP_SET_TEV_SWAP_MODE,
    HOST_GX_OP_SET_CHAN_AMB_COLOR,
    HOST_GX_OP_SET_CHAN_MAT_COLOR,
    HOST_GX_OP_SET_CHAN_CTRL,
    HOST_GX_OP_SET_BLEND_MODE,
    HOST_GX_OP_SET_NUM_CHANS,
    HOST_GX_OP_SET_NUM_TEV_STAGES,
    HOST_GX_OP_SET_NUM_TEX_GENS,
    HOST_GX_OP_SET_TEX_COORD_GEN2,
    HOST_GX_OP_SET_Z_COMP_LOC,
    HOST_GX_OP_SET_TEV_COLOR,
    HOST_GX_OP_SET_TEX_COPY_SRC,
    HOST_GX_OP_SET_TEX_COPY_DST,
    HOST_GX_OP_COPY_TEX,
    HOST_GX_OP_PIX_MODE_SYNC,
    HOST_GX_OP_SET_DRAW_SYNC,
    HOST_GX_OP_SET_DRAW_SYNC_CALLBACK,
    HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE,
    HOST_GX_OP_RESTORE_WRITE_GATHER_PIPE,
    HOST_GX_OP_WRITE_BYTES,  // object: the bytes; their count
    // The video interface's calls (vi.h) join the log, so a test sees both in one order.
    HOST_GX_OP_VI_INIT,
    HOST_GX_OP_VI_CONFIGURE,  // object: the mode; tv mode, external frame buffer lines
    HOST_GX_OP_VI_SET_BLACK,
    HOST_GX_OP_VI_SET_NEXT_FRAME_BUFFER,  // object: the frame buffer
    HOST_GX_OP_VI_FLUSH,
    HOST_GX_OP_VI_WAIT_FOR_RETRACE,
    HOST_GX_OP_COUNT
};

// ---- Call records --------------------------------------------------------------------------------
// The arguments in the order of the call: codes, counts and bools (0 or 1) in `u`, signed values
// in `i`, floats in `f`, matrices row by row, a colour as one word 0xRRGGBBAA. The first object or
// memory argument (FIFO memory, frame buffer, light, texture or palette object, array, display
// list, redirected memory, callback) is `object`; a second one (texture image, palette table,
// fog range table) is `memory`. Argument words past `count` read 0.
#define HOST_GX_MAX_ARGS 17
union HostGxArg {
    uint32_t u;
    int32_t i;
    float f;
};
struct HostGxCall {
    HostGxOp op;
    uint8_t count;
    const void* object;
    const void* memory;
    HostGxArg arg[HOST_GX_MAX_ARGS];
};

// Power-on state: mirror cleared, log empty and off, mark 0, no callback, no pending or held
// tokens, nothing held back.
void hostGxControlReset(void);
void hostGxControlSetLogging(bool on);
bool hostGxControlLogging(void);
// Most records the log keeps (default 1,048,576); calls beyond it are counted, not kept.
void hostGxControlSetLogLimit(int calls);
int hostGxControlDroppedCalls(void);
// Empties the log and sets the mark back to 0.
void hostGxControlClearLog(void);

int hostGxControlCallCount(void);
// Record `index` of the log; an index outside it gives a record with op HOST_GX_OP_NONE.
HostGxCall hostGxControlCall(int index);
// Sets the mark at the end of the log and returns that index.
int hostGxControlMark(void);
int hostGxControlCallsSinceMark(void);
// Record `index` counted from the mark.
HostGxCall hostGxControlCallSinceMark(int index);
// Index of the first record at or after `from` with this operation, or -1.
int hostGxControlFind(HostGxOp op, int from);
// Records at or after `from` with this operation.
int hostGxControlCountOp(HostGxOp op, int from);

// Name of an operation, as the host function is called ("hostGxSetZMode").
const char* hostGxControlOpName(HostGxOp op);
// `count` records from `first` (count < 0: to the end) as text, one call a line with its index,
// for a failing test's message. The text stays valid until the next call of this function.
const char* hostGxControlLogText(int first, int count);

// ---- Draw-sync completions -------------------------------------------------------------------------
// Holds back the next `count` draw-sync tokens (negative: every token until this is called with
// 0): they are not reached, as if the processor were still drawing, so their callbacks wait.
// Tokens already sent are left alone.
void hostGxControlHoldDrawSyncs(int count);
// Lets the `count` oldest held tokens (negative: all) be reached: their callbacks run at the next
// delivery point, in order. hostGxDrawDone reaches every held token itself.
void hostGxControlReleaseDrawSyncs(int count);
// Tokens sent whose callback has not run yet: the held ones and those waiting for a delivery
// point. The held ones alone.
int hostGxControlPendingDrawSyncs(void);
int hostGxControlHeldDrawSyncs(void);

// ---- State mirror --------------------------------------------------------------------------------
struct HostGxAttrFmt {
    uint32_t count, type;
    uint8_t frac;
};
struct HostGxTevCombiner {
    uint32_t in[4];  // a, b, c, d
    uint32_t op, bias, scale;
    bool clamp;
    uint32_t out;
};
struct HostGxTevStage {
    uint32_t texCoord, texMap, channel;
    HostGxTevCombiner color, alpha;
    uint32_t kColorSel, kAlphaSel;
    uint32_t rasSwap, texSwap;
};
struct HostGxTexGen {
    uint32_t type, source, matrix;
    bool normalize;
    uint32_t postMatrix;
};
struct HostGxChannel {  // HOST_GX_COLOR0, COLOR1, ALPHA0, ALPHA1
    bool enable;
    uint32_t ambSource, matSource, lights, diffuse, attenuation;
};
// The primitive being written through the port.
struct HostGxPrimitive {
    bool open;  // begun and not yet given all its vertices
    uint32_t primitive, format;
    uint32_t count;        // vertices declared
    uint32_t vertexBytes;  // size of one vertex by the descriptor (0: not describable)
    uint32_t vertices;     // vertices completed so far
};

struct HostGxState {
    // Start-up.
    int inits;
    const void* fifoBase;
    uint32_t fifoSize;

    // Vertex description.
    uint32_t vtxDesc[HOST_GX_MAX_ATTR];
    HostGxAttrFmt vtxAttrFmt[HOST_GX_MAX_VTXFMT][HOST_GX_MAX_ATTR];
    const void* arrayBase[HOST_GX_MAX_ATTR];
    uint8_t arrayStride[HOST_GX_MAX_ATTR];

    // Transform.
    float posMtx[HOST_GX_MAX_PNMTX][3][4];
    float nrmMtx[HOST_GX_MAX_PNMTX][3][4];
    float texMtx[HOST_GX_MAX_TEXMTX][3][4];
    uint32_t texMtxType[HOST_GX_MAX_TEXMTX];
    uint32_t currentMtx;
    float projection[4][4];
    uint32_t projectionType;
    float viewport[6];    // left, top, width, height, near, far
    uint32_t scissor[4];  // left, top, width, height
    uint32_t clipMode;
    uint32_t cullMode;

    // Lighting channels and lights.
    uint32_t numChans;
    HostGxChannel channel[4];
    HostGxColor ambColor[2];  // registers of channels 0 and 1 (colour from COLORn, alpha from ALPHAn)
    HostGxColor matColor[2];
    HostGxLightObj light[HOST_GX_MAX_LIGHT];
    uint32_t lightsLoaded;  // bits of the hardware lights loaded since power-on

    // Texture coordinates, TEV.
    uint32_t numTexGens;
    HostGxTexGen texGen[HOST_GX_MAX_TEXCOORD];
    uint32_t numTevStages;
    HostGxTevStage tev[HOST_GX_MAX_TEVSTAGE];
    HostGxColor tevColor[HOST_GX_MAX_TEVREG];

    // Textures and palettes.
    HostGxTexObj texMap[HOST_GX_MAX_TEXMAP];
    uint32_t texMapsLoaded;  // bits of the units loaded since power-on
    HostGxTlutObj tlut[HOST_GX_MAX_TLUT];
    int texInvalidations;

    // Pixel pipeline.
    bool colorUpdate, alphaUpdate;
    bool zEnable, zUpdate;
    uint32_t zCompare;
    bool zCompBeforeTexture;  // true at power-on
    uint32_t alphaComp0, alphaComp1, alphaOp;
    uint8_t alphaRef0, alphaRef1;
    uint32_t blendType, blendSource, blendDestination, blendLogicOp;
    uint32_t fogType;
    float fogStart, fogEnd, fogNear, fogFar;
    HostGxColor fogColor;
    bool fogRangeAdj;
    uint16_t fogRangeCenter;
    const void* fogRangeTable;

    // Copies.
    HostGxColor copyClearColor;
    uint32_t copyClearZ;
    uint32_t pixelFormat, zFormat;
    uint16_t dispCopySrc[4];  // left, top, width, height
    uint16_t dispCopyDst[2];  // width, height
    int dispCopies;
    const void* lastDispCopy;
    bool lastDispCopyClear;
    uint16_t texCopySrc[4];
    uint16_t texCopyDst[2];
    uint32_t texCopyFormat;
    bool texCopyMipmap;
    int texCopies;
    const void* lastTexCopy;
    int pixModeSyncs;

    // Drawing.
    HostGxPrimitive current;
    int primitives;            // primitives given all their vertices (immediate or in display lists)
    long long vertices;        // vertices of those primitives
    int incompletePrimitives;  // primitives cut short by the next command
    int strayWrites;           // port writes with no primitive open and no redirection
    int displayLists;
    int badDisplayLists;  // lists with a command other than a no-operation or a draw, or cut short
    int vtxCacheInvalidations;

    // The rasteriser's work (while it is on).
    int rasterTriangles;  // triangles that reached coverage, after clipping and culling
    int culledTriangles;
    long long fragments;  // pixels covered by triangles, lines and points (shaded fragments)

    // Synchronisation and the write-gather pipe.
    int drawDones;
    uint16_t drawSyncToken;  // last token sent
    int drawSyncsDelivered;
    uint16_t lastDeliveredToken;
    HostGxDrawSyncCallback drawSyncCallback;
    bool redirected;
    void* redirectBase;
    uint32_t redirectBytes;  // bytes written into the redirected memory since the redirection
};

// The mirror as it stands.
const HostGxState* hostGxControlState(void);

// Texel (x, y) of mipmap level `level` of a texture object, read from its tiled memory as the
// sampler reads it, as red, green, blue, alpha bytes; a palettised one looks its index up in
// `tlut`. False when the object has no such level or the texel lies outside it.
bool hostGxControlReadTexel(const HostGxTexObj* texture, const HostGxTlutObj* tlut, uint32_t level, uint32_t x,
                            uint32_t y, uint8_t rgba[4]);

// ---- Rasteriser ----------------------------------------------------------------------------------
// Switched on, every completed vertex is transformed by the current position and normal matrix
// and the projection, lit through colour channel 0, clipped against near and far, and drawn with
// the depth, cull, scissor, alpha-compare, fog, blend and write-mask settings into the embedded
// frame buffer: 640 x 528, RGB8 with an alpha plane, 24-bit depth. Switching on clears it to
// colour 0 and the largest depth. Display copies then write the external frame buffer (YUV
// 4:2:2) and keep an RGB copy. Off at power-on and after hostGxControlReset; false when the
// buffers cannot be allocated.
bool hostGxControlSetRasterizer(bool on);
bool hostGxControlRasterizer(void);
// A rectangle of the embedded buffer as red, green, blue, alpha bytes, row by row (width x height
// x 4). False when the rectangle leaves the buffer or the rasteriser is off.
bool hostGxControlReadEfb(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint8_t* rgba);
// The 24-bit depth at a pixel; 0 outside the buffer or while the rasteriser is off.
uint32_t hostGxControlEfbDepth(uint32_t x, uint32_t y);
// Size of the last display copy's picture (0 x 0 before the first).
void hostGxControlDisplayCopySize(uint32_t* width, uint32_t* height);
// A rectangle of the last display copy as red, green, blue bytes, row by row (width x height x
// 3). False when the rectangle leaves the copy.
bool hostGxControlReadDisplayCopy(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint8_t* rgb);

}  // extern "C"
