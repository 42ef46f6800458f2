// Host stand-in for the console's graphics processor (GX): one C-style function per call the
// device layer makes, and the processor's numeric codes.
//
// The host executes every command when it is called. Each call updates the state mirror (what
// every setter last set, always kept) and, while the call log is on, appends a typed record
// (operation and arguments); tests and tools read both through gx_control.h. Drawing counts
// primitives and vertices; once a test or tool switches the rasteriser on (gx_control.h), the
// vertices are also transformed, lit and drawn into the embedded frame buffer, and the display
// copy writes the picture into the external frame buffer.
//
// Memory the processor reads (arrays, display lists, textures, palettes) and memory it writes
// (the frame buffer, copied textures, the redirected write-gather pipe) is big-endian, as on the
// console. The device layer (the gc classes) and the project's fixture tools include this header.
#pragma once
#include <cstdint>

extern "C" {

// ---- Numeric codes ----------------------------------------------------------------------------
// Each value names the device class that passes it. Values that the device's tables, files or
// memory images carry as numbers are the hardware's; the others are this layer's own.

// Primitive draw commands (first byte of a draw in the FIFO or a display list; the low three
// bits carry the vertex format). gcPrimStream, gcPrimBuffer, gcSkinBuffer.
#define HOST_GX_QUADS 0x80u
#define HOST_GX_TRIANGLES 0x90u
#define HOST_GX_TRIANGLESTRIP 0x98u
#define HOST_GX_TRIANGLEFAN 0xA0u
#define HOST_GX_LINES 0xA8u
#define HOST_GX_LINESTRIP 0xB0u
#define HOST_GX_POINTS 0xB8u
#define HOST_GX_NOP 0x00u  // no operation: display-list headers and padding
// Vertex formats (8 slots); the device describes every vertex in format 0.
#define HOST_GX_VTXFMT0 0u
#define HOST_GX_MAX_VTXFMT 8u
// Vertex attributes, as memory-image descriptors carry them. gcPrimBuffer, gcMISkinBuffer.
#define HOST_GX_VA_POS 9u
#define HOST_GX_VA_NRM 10u
#define HOST_GX_VA_CLR0 11u
#define HOST_GX_VA_CLR1 12u
#define HOST_GX_VA_TEX0 13u  // texture coordinates n: HOST_GX_VA_TEX0 + n, n = 0..7
#define HOST_GX_VA_NBT 25u   // normal, binormal and tangent as one attribute
#define HOST_GX_MAX_ATTR 26u
// How an attribute reaches the processor (memory-image descriptor type). gcPrimStream, gcPrimBuffer.
#define HOST_GX_NONE 0u
#define HOST_GX_DIRECT 1u
#define HOST_GX_INDEX8 2u
#define HOST_GX_INDEX16 3u
// Component counts per attribute kind. gcPrimStream, gcPrimBuffer, gcSkinBuffer.
#define HOST_GX_POS_XY 0u
#define HOST_GX_POS_XYZ 1u
#define HOST_GX_NRM_XYZ 0u
#define HOST_GX_NRM_NBT 1u   // nine components: normal, binormal, tangent
#define HOST_GX_NRM_NBT3 2u  // the same by three indices, one a vector: normal, binormal, tangent
#define HOST_GX_CLR_RGB 0u
#define HOST_GX_CLR_RGBA 1u
#define HOST_GX_TEX_S 0u
#define HOST_GX_TEX_ST 1u
// Component types of positions, normals and texture coordinates (as memory images carry them),
// and of colours. gcPrimStream, gcPrimBuffer, gcSkinBuffer, gcMISkinBuffer.
#define HOST_GX_U8 0u
#define HOST_GX_S8 1u
#define HOST_GX_U16 2u
#define HOST_GX_S16 3u
#define HOST_GX_F32 4u
#define HOST_GX_RGBA8 5u  // colour: red, green, blue, alpha bytes

// Matrix slots. gcContext loads position-normal matrix 0 and texture matrices 0-3; the material
// shaders name texture matrix 1 and the identity in their texture-coordinate generation.
#define HOST_GX_PNMTX0 0u  // position-normal matrix n: HOST_GX_PNMTX0 + n, n = 0..9
#define HOST_GX_MAX_PNMTX 10u
#define HOST_GX_TEXMTX0 0u  // texture matrix n: HOST_GX_TEXMTX0 + n, n = 0..9
#define HOST_GX_TEXMTX1 1u
#define HOST_GX_MAX_TEXMTX 10u
#define HOST_GX_IDENTITY 10u    // no texture matrix: the identity
#define HOST_GX_PTIDENTITY 20u  // no post-transform matrix: the identity
// Matrix shapes (hostGxLoadTexMtxImm) and projections (hostGxSetProjection). gcContext.
#define HOST_GX_MTX3x4 0u
#define HOST_GX_MTX2x4 1u
#define HOST_GX_PERSPECTIVE 0u
#define HOST_GX_ORTHOGRAPHIC 1u
// Culling, as gcCullModeTable maps onto it; clipping. gcContext.
#define HOST_GX_CULL_NONE 0u
#define HOST_GX_CULL_FRONT 1u
#define HOST_GX_CULL_BACK 2u
#define HOST_GX_CLIP_ENABLE 0u
#define HOST_GX_CLIP_DISABLE 1u
// Comparisons: depth (compTable of gcContext) and alpha (gcAlphaCompTable of the shaders).
#define HOST_GX_NEVER 0u
#define HOST_GX_LESS 1u
#define HOST_GX_EQUAL 2u
#define HOST_GX_LEQUAL 3u
#define HOST_GX_GREATER 4u
#define HOST_GX_NEQUAL 5u
#define HOST_GX_GEQUAL 6u
#define HOST_GX_ALWAYS 7u
// How the two alpha comparisons combine. gcContext, the shaders.
#define HOST_GX_AOP_AND 0u
#define HOST_GX_AOP_OR 1u
// Blender (gcBlendModeTable): blend types, factors, logic operation.
#define HOST_GX_BM_NONE 0u
#define HOST_GX_BM_BLEND 1u
#define HOST_GX_BM_SUBTRACT 3u
#define HOST_GX_BL_ZERO 0u
#define HOST_GX_BL_ONE 1u
#define HOST_GX_BL_SRCCLR 2u  // as a destination factor: the source colour
#define HOST_GX_BL_DSTCLR 2u  // as a source factor: the destination colour
#define HOST_GX_BL_SRCALPHA 4u
#define HOST_GX_BL_INVSRCALPHA 5u
#define HOST_GX_LO_COPY 3u
// Fog types and the embedded frame buffer's pixel format. gcContext, gcDisplay.
#define HOST_GX_FOG_NONE 0u
#define HOST_GX_FOG_LIN 2u
#define HOST_GX_PF_RGB8_Z24 0u
#define HOST_GX_ZC_LINEAR 0u

// Lights: hardware light n is the mask bit 1 << n (diffuse lights 0-3, their specular partners
// 4-7; the board-reflection shader's light is 7). gcContext, gcRasterizerState.
#define HOST_GX_LIGHT0 0x01u
#define HOST_GX_LIGHT1 0x02u
#define HOST_GX_LIGHT2 0x04u
#define HOST_GX_LIGHT3 0x08u
#define HOST_GX_LIGHT4 0x10u
#define HOST_GX_LIGHT5 0x20u
#define HOST_GX_LIGHT6 0x40u
#define HOST_GX_LIGHT7 0x80u
#define HOST_GX_LIGHT_NULL 0x00u
#define HOST_GX_MAX_LIGHT 8u
// Colour channels and what feeds them. gcRasterizerState, gcTEVState, the shaders.
#define HOST_GX_COLOR0 0u
#define HOST_GX_COLOR1 1u
#define HOST_GX_ALPHA0 2u
#define HOST_GX_ALPHA1 3u
#define HOST_GX_COLOR0A0 4u
#define HOST_GX_COLOR1A1 5u
#define HOST_GX_COLOR_NULL 0xFFu
#define HOST_GX_SRC_REG 0u
#define HOST_GX_SRC_VTX 1u
#define HOST_GX_DF_NONE 0u
#define HOST_GX_DF_CLAMP 2u
#define HOST_GX_AF_SPEC 0u
#define HOST_GX_AF_SPOT 1u
#define HOST_GX_AF_NONE 2u

// Texture-coordinate generation: destinations, generator types, sources. The shaders.
#define HOST_GX_TEXCOORD0 0u  // generated coordinate n: HOST_GX_TEXCOORD0 + n, n = 0..7
#define HOST_GX_MAX_TEXCOORD 8u
#define HOST_GX_TEXCOORD_NULL 0xFFu
#define HOST_GX_TG_MTX3x4 0u
#define HOST_GX_TG_MTX2x4 1u
// A bump texgen (HOST_GX_TG_BUMP0 + n) moves an earlier generated coordinate toward hardware
// light n. The host's own approximation of it: the unit direction from the vertex to the light
// (in eye space) projected on the vertex's tangent (added to s) and binormal (added to t), both
// taken through the normal matrix without normalising, so a scaled normal matrix scales the
// offset. Lighting brings a normal the scale lengthened or shortened back to unit length, so it
// does not see that scale.
#define HOST_GX_TG_BUMP0 2u  // bump offset toward hardware light n: HOST_GX_TG_BUMP0 + n
#define HOST_GX_TG_BUMP7 9u
#define HOST_GX_TG_POS 0u
#define HOST_GX_TG_NRM 1u
#define HOST_GX_TG_TEX0 4u  // vertex texture coordinates n: HOST_GX_TG_TEX0 + n
#define HOST_GX_TG_TEX1 5u
#define HOST_GX_TG_TEXCOORD0 12u  // an earlier generated coordinate n: HOST_GX_TG_TEXCOORD0 + n
#define HOST_GX_TG_TEXCOORD1 13u
// Texture units and palette slots. gcTexture, the shaders.
#define HOST_GX_TEXMAP0 0u  // texture unit n: HOST_GX_TEXMAP0 + n, n = 0..7
#define HOST_GX_TEXMAP1 1u
#define HOST_GX_MAX_TEXMAP 8u
#define HOST_GX_TEXMAP_NULL 0xFFu
#define HOST_GX_TLUT0 0u  // palette slot n: HOST_GX_TLUT0 + n, n = 0..15
#define HOST_GX_MAX_TLUT 16u
// Texel formats (gcTexture's hardware formats) and copy formats (gcExtBufferCopy).
#define HOST_GX_TF_I4 0u
#define HOST_GX_TF_I8 1u
#define HOST_GX_TF_IA4 2u
#define HOST_GX_TF_IA8 3u
#define HOST_GX_TF_RGBA8 6u
#define HOST_GX_TF_C4 8u
#define HOST_GX_TF_C8 9u
#define HOST_GX_TF_CMPR 14u
#define HOST_GX_TF_Z8 0x11u
#define HOST_GX_TF_Z16 0x13u
#define HOST_GX_TF_Z24X8 0x16u
#define HOST_GX_TF_A8 0x27u
#define HOST_GX_TL_RGB5A3 2u  // palette entry format
// Texture wrapping (gcTexture's wrap field, gcUVWrapMode) and filtering (gcTexture).
#define HOST_GX_CLAMP 0u
#define HOST_GX_REPEAT 1u
#define HOST_GX_MIRROR 2u
#define HOST_GX_NEAR 0u
#define HOST_GX_LINEAR 1u
#define HOST_GX_LIN_MIP_NEAR 3u  // bilinear, nearest level
#define HOST_GX_LIN_MIP_LIN 5u   // trilinear
#define HOST_GX_ANISO_1 0u

// TEV stages and registers. gcTEVState, the shaders.
#define HOST_GX_TEVSTAGE0 0u  // stage n: HOST_GX_TEVSTAGE0 + n, n = 0..15
#define HOST_GX_TEVSTAGE1 1u
#define HOST_GX_MAX_TEVSTAGE 16u
#define HOST_GX_TEVPREV 0u  // the previous-result register
#define HOST_GX_TEVREG0 1u
#define HOST_GX_TEVREG1 2u
#define HOST_GX_TEVREG2 3u
#define HOST_GX_MAX_TEVREG 4u
// TEV colour inputs: each register's colour and alpha, texture, rasterised colour, constants.
#define HOST_GX_CC_CPREV 0u
#define HOST_GX_CC_APREV 1u
#define HOST_GX_CC_C0 2u
#define HOST_GX_CC_A0 3u
#define HOST_GX_CC_C1 4u
#define HOST_GX_CC_A1 5u
#define HOST_GX_CC_C2 6u
#define HOST_GX_CC_A2 7u
#define HOST_GX_CC_TEXC 8u
#define HOST_GX_CC_TEXA 9u
#define HOST_GX_CC_RASC 10u
#define HOST_GX_CC_RASA 11u
#define HOST_GX_CC_ONE 12u
#define HOST_GX_CC_HALF 13u
#define HOST_GX_CC_KONST 14u
#define HOST_GX_CC_ZERO 15u
// TEV alpha inputs.
#define HOST_GX_CA_APREV 0u
#define HOST_GX_CA_A0 1u
#define HOST_GX_CA_A1 2u
#define HOST_GX_CA_A2 3u
#define HOST_GX_CA_TEXA 4u
#define HOST_GX_CA_RASA 5u
#define HOST_GX_CA_KONST 6u
#define HOST_GX_CA_ZERO 7u
// TEV operations, bias, scale, swap tables and constant selections.
#define HOST_GX_TEV_ADD 0u
#define HOST_GX_TEV_SUB 1u
#define HOST_GX_TEV_COMP_A8_GT 14u  // alpha: d + (a > b ? c : 0), per the 8-bit alphas
#define HOST_GX_TB_ZERO 0u
#define HOST_GX_CS_SCALE_1 0u
#define HOST_GX_CS_SCALE_2 1u
#define HOST_GX_TEV_SWAP0 0u
#define HOST_GX_TEV_KCSEL_K0 12u
#define HOST_GX_TEV_KCSEL_K1 13u
#define HOST_GX_TEV_KASEL_K0_A 28u
#define HOST_GX_TEV_KASEL_K1_A 29u

// ---- Objects the device keeps in its own memory --------------------------------------------------
// The hostGxInit... calls fill them; the load calls hand a copy to the processor. Plain host
// layouts (the console's are opaque blocks of 64, 32 and 12 bytes).

// Colours go to the processor as red, green, blue, alpha bytes.
struct HostGxColor {
    uint8_t r, g, b, a;
};

// The command FIFO hostGxInit sets up over the memory it is given.
struct HostGxFifoObj {
    void* base;
    uint32_t size;
};

// One hardware light.
struct HostGxLightObj {
    HostGxColor color;
    float position[3];
    float direction[3];
    float specularDirection[3];  // half-angle direction set by hostGxInitSpecularDir
    bool specular;               // hostGxInitSpecularDir set the light up as a specular light
    float angular[3];            // a0, a1, a2: angular attenuation
    float distance[3];           // k0, k1, k2: distance attenuation
};

// One texture as the processor samples it.
struct HostGxTexObj {
    const void* image;  // level 0, 32-byte aligned, in the tiled layout
    uint16_t width, height;
    uint32_t format;  // texel format, or the palette index format for a palettised one
    bool palettised;
    uint32_t tlut;  // palette slot of a palettised texture
    uint32_t wrapS, wrapT;
    bool mipmap;
    uint32_t minFilter, magFilter;
    float minLod, maxLod, lodBias;
    bool biasClamp, edgeLod;
    uint32_t maxAniso;
};

// One palette: where its entries are and how many.
struct HostGxTlutObj {
    const void* table;  // 32-byte aligned, 16-bit big-endian entries
    uint32_t format;
    uint16_t entries;
};

typedef void (*HostGxDrawSyncCallback)(uint16_t token);

// ---- Start-up and display (gcDisplay) -------------------------------------------------------------

// Sets the processor up with its command FIFO in [base, base + size) and puts every setting back
// to its power-on value: 0, except that every matrix is the identity and the depth is compared
// before texturing. gcDisplay::InitDisplay, once. Records the FIFO; returns its descriptor.
HostGxFifoObj* hostGxInit(void* base, uint32_t size);
// Viewport in pixels and depth range. gcDisplay::InitDisplay and gcContext's projection set-up.
void hostGxSetViewport(float left, float top, float width, float height, float nearZ, float farZ);
// Returns once every command so far is done, every draw-sync token reached (held ones too); the
// processor is idle afterwards. A delivery point of the OS layer (os.h): interrupt-time work,
// draw-sync callbacks included, runs here.
// gcDisplay (each swap and at start-up).
void hostGxDrawDone(void);
// Colour and depth (24-bit) that every copy with clear writes back into the embedded buffer.
// gcDisplay::InitDisplay, gcContext::SetClearColour and SetClearDepth.
void hostGxSetCopyClear(HostGxColor color, uint32_t z);
// Pixel and depth format of the embedded frame buffer. gcDisplay::InitDisplay.
void hostGxSetPixelFmt(uint32_t pixelFormat, uint32_t zFormat);
// Source rectangle and destination size of the display copy. gcDisplay::SwapBuffers.
void hostGxSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void hostGxSetDispCopyDst(uint16_t width, uint16_t height);
// Copies the embedded frame buffer into the external one at `destination` (YUV 4:2:2, two
// bytes a pixel) and, with clear, clears the embedded colour and depth to the copy-clear values.
// gcDisplay::SwapBuffers.
void hostGxCopyDisp(void* destination, bool clear);

// ---- Frame, projection, matrices, scissor (gcContext) ---------------------------------------------

void hostGxSetCullMode(uint32_t mode);
// Every attribute back to HOST_GX_NONE. gcContext::BeginFrame, gcPrimStream::Begin, the buffers.
void hostGxClearVtxDesc(void);
// Colour and alpha writes of the embedded buffer. gcContext::SetColourWrite and Clear.
void hostGxSetColorUpdate(bool update);
void hostGxSetAlphaUpdate(bool update);
// Clipping on (HOST_GX_CLIP_ENABLE) or off. gcContext::Clear.
void hostGxSetClipMode(uint32_t mode);
// 4 x 4 projection for column vectors, perspective or orthographic. gcContext.
void hostGxSetProjection(const float matrix[4][4], uint32_t type);
// 3 x 4 matrices for column vectors: position and normal matrix `id` (the normal matrix uses the
// upper 3 x 3), the current one, and texture matrix `id` of shape HOST_GX_MTX3x4 or 2x4.
// gcContext (matrix loads, ScaleNormal).
void hostGxLoadPosMtxImm(const float matrix[3][4], uint32_t id);
void hostGxLoadNrmMtxImm(const float matrix[3][4], uint32_t id);
void hostGxSetCurrentMtx(uint32_t id);
// Position and normal matrix `id` from one matrix, made current: the same as hostGxLoadPosMtxImm,
// hostGxLoadNrmMtxImm and hostGxSetCurrentMtx in turn, and logged as those three calls.
// gcContext's model-view uploads.
void hostGxLoadModelViewImm(const float matrix[3][4], uint32_t id);
void hostGxLoadTexMtxImm(const float matrix[3][4], uint32_t id, uint32_t type);
void hostGxSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);

// ---- Lights, depth, alpha and fog (gcContext) -----------------------------------------------------

// Fill a light object in the caller's memory; nothing reaches the processor until it is loaded.
void hostGxInitLightAttn(HostGxLightObj* light, float a0, float a1, float a2, float k0, float k1, float k2);
void hostGxInitLightColor(HostGxLightObj* light, HostGxColor color);
void hostGxInitLightPos(HostGxLightObj* light, float x, float y, float z);
void hostGxInitLightDir(HostGxLightObj* light, float nx, float ny, float nz);
void hostGxInitSpecularDir(HostGxLightObj* light, float nx, float ny, float nz);
// Loads a copy of the light into each hardware light whose bit `lights` has.
// gcContext::PreMultiplyLights, the board-reflection shader.
void hostGxLoadLightObjImm(const HostGxLightObj* light, uint32_t lights);
// Depth test on or off, its comparison, depth writes.
void hostGxSetZMode(bool enable, uint32_t compare, bool update);
// A pixel passes when (alpha comp0 ref0) op (alpha comp1 ref1). gcContext, the shaders.
void hostGxSetAlphaCompare(uint32_t comp0, uint8_t ref0, uint32_t op, uint32_t comp1, uint8_t ref1);
void hostGxSetFog(uint32_t type, float startZ, float endZ, float nearZ, float farZ, HostGxColor color);
// Range adjustment of the fog; `table` is null when it is off.
void hostGxSetFogRangeAdj(bool enable, uint16_t center, const void* table);

// ---- Vertices (gcPrimStream, gcPrimBuffer, the skin buffers) ----------------------------------------

// Component count, type and fraction bits of one attribute in one vertex format.
void hostGxSetVtxAttrFmt(uint32_t format, uint32_t attribute, uint32_t count, uint32_t type, uint8_t frac);
// How an attribute arrives: HOST_GX_NONE, DIRECT, INDEX8 or INDEX16.
void hostGxSetVtxDesc(uint32_t attribute, uint32_t type);
// Where the vertex array of an indexed attribute is, and its stride in bytes.
void hostGxSetArray(uint32_t attribute, const void* base, uint8_t stride);
// Starts a primitive of `count` vertices in vertex format `format`: the next writes to the port
// are its vertices, in attribute order. A primitive the writes do not complete before the next
// command counts as incomplete in the state mirror.
void hostGxBegin(uint32_t primitive, uint32_t format, uint16_t count);
// The write port: one value of the current vertex, or, while the pipe is redirected, the next
// value stored (big-endian) into the redirected memory.
void hostGxWriteU8(uint8_t value);
void hostGxWriteU16(uint16_t value);
void hostGxWriteU32(uint32_t value);
void hostGxWriteF32(float value);
// `n` bytes through the port at once, already big-endian, as the write-gather pipe takes a burst:
// the same as writing them value by value. The skin buffers write a ring entry at a time.
void hostGxWriteBytes(const void* bytes, uint32_t n);
// `count` (at most 32) 4-byte values through the port at once, already big-endian: the same as
// writing them one by one, and logged as those writes are, value i as hostGxWriteU32 when bit i of
// `words` is set and as hostGxWriteF32 otherwise.
void hostGxWriteValues(const void* values, uint32_t count, uint32_t words);
// `vertices` vertices of `count` (at most 32) native 32-bit values each, one after the other: the
// same as hostGxWriteValues of each vertex in turn (value i of a vertex a word when bit i of
// `words` is set, else a float's bits), and logged as those writes are. gcPrimStream hands a run
// of whole vertices over at once.
void hostGxWriteVertices(const uint32_t* values, uint32_t vertices, uint32_t count, uint32_t words);
// Runs `size` bytes of display list at `list` (32-byte aligned): no-operations and draws, whose
// vertices are described by the current vertex descriptor. gcPrimBuffer::Display, skin buffers.
void hostGxCallDisplayList(const void* list, uint32_t size);
// Drops what the vertex cache holds; arrays rewritten since are read again. gcPrimBuffer::Unlock,
// gcSkinBuffer. Also logged as kind 'V' in the OS layer's cache-operation log.
void hostGxInvalidateVtxCache(void);

// ---- Textures (gcTexture) ---------------------------------------------------------------------------

// Bytes of texel memory for a texture of this size and format with maxLod levels in all when
// mipmap is set (else one): each level's sides halve down to 1, and each level takes whole tiles
// of its format, at least one. Level n + 1 starts where level n ends. A query: not logged.
uint32_t hostGxGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, bool mipmap,
                                uint8_t maxLod);
void hostGxInitTexObj(HostGxTexObj* texture, const void* image, uint16_t width, uint16_t height,
                      uint32_t format, uint32_t wrapS, uint32_t wrapT, bool mipmap);
void hostGxInitTexObjCI(HostGxTexObj* texture, const void* image, uint16_t width, uint16_t height,
                        uint32_t format, uint32_t wrapS, uint32_t wrapT, bool mipmap, uint32_t tlut);
void hostGxInitTexObjLOD(HostGxTexObj* texture, uint32_t minFilter, uint32_t magFilter, float minLod,
                         float maxLod, float lodBias, bool biasClamp, bool edgeLod, uint32_t maxAniso);
void hostGxInitTlutObj(HostGxTlutObj* tlut, const void* table, uint32_t format, uint16_t entries);
// Queries of a palette object: not logged.
const void* hostGxGetTlutObjData(const HostGxTlutObj* tlut);
uint16_t hostGxGetTlutObjNumEntries(const HostGxTlutObj* tlut);
// Loads a copy of the palette into slot `name`, of the texture into unit `map`.
void hostGxLoadTlut(const HostGxTlutObj* tlut, uint32_t name);
void hostGxLoadTexObj(const HostGxTexObj* texture, uint32_t map);
// Drops what the texture cache holds. gcTexture::Unlock, gcExtBufferCopy. Also logged as kind
// 'T' in the OS layer's cache-operation log.
void hostGxInvalidateTexAll(void);

// ---- TEV, channels, blender (gcTEVState, gcRasterizerState, the shaders) ---------------------------

void hostGxSetTevOrder(uint32_t stage, uint32_t texCoord, uint32_t texMap, uint32_t channel);
void hostGxSetTevColorOp(uint32_t stage, uint32_t op, uint32_t bias, uint32_t scale, bool clamp,
                         uint32_t out);
void hostGxSetTevColorIn(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void hostGxSetTevAlphaOp(uint32_t stage, uint32_t op, uint32_t bias, uint32_t scale, bool clamp,
                         uint32_t out);
void hostGxSetTevAlphaIn(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void hostGxSetTevKColorSel(uint32_t stage, uint32_t select);
void hostGxSetTevKAlphaSel(uint32_t stage, uint32_t select);
void hostGxSetTevSwapMode(uint32_t stage, uint32_t rasSwap, uint32_t texSwap);
// Ambient and material registers of a channel (HOST_GX_COLOR0A0 sets colour 0 and alpha 0).
void hostGxSetChanAmbColor(uint32_t channel, HostGxColor color);
void hostGxSetChanMatColor(uint32_t channel, HostGxColor color);
void hostGxSetChanCtrl(uint32_t channel, bool enable, uint32_t ambSource, uint32_t matSource, uint32_t lights,
                       uint32_t diffuse, uint32_t attenuation);
void hostGxSetBlendMode(uint32_t type, uint32_t source, uint32_t destination, uint32_t logicOp);
void hostGxSetNumChans(uint8_t count);
void hostGxSetNumTevStages(uint8_t count);
void hostGxSetNumTexGens(uint8_t count);
void hostGxSetTexCoordGen2(uint32_t coord, uint32_t type, uint32_t source, uint32_t matrix, bool normalize,
                           uint32_t postMatrix);
// Depth compared before texturing (true, the power-on setting: a fragment the alpha test then
// discards has still written its depth) or after (false, so the alpha test can discard first).
void hostGxSetZCompLoc(bool beforeTexture);
void hostGxSetTevColor(uint32_t reg, HostGxColor color);

// ---- Copies into textures (gcExtBufferCopy) ---------------------------------------------------------

void hostGxSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void hostGxSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format, bool mipmap);
// Copies the source rectangle of the embedded buffer one to one into `destination`, in the copy
// format's tiled layout (as the sampler reads it) and, with clear, clears that rectangle to the
// copy-clear values. The rectangle is cut to the 640 x 528 buffer and to the destination size;
// texels outside the cut keep their values, and nothing is written past the size
// hostGxGetTexBufferSize gives for the destination size and format. Formats: RGBA8 (the
// buffer's colour and alpha), I8, I4 and IA8 (full-range luminance 0.30 R + 0.59 G + 0.11 B,
// with alpha), IA4 (alpha in the high nibble, luminance in the low), A8 (the alpha), Z24X8
// (depth as red, green and blue, alpha 255: read as RGBA8), Z16 (the depth's top 16 bits, read
// as IA8) and Z8 (its top 8 bits, read as I8); any other writes nothing. Only while the
// rasteriser is on (gx_control.h) is anything written.
void hostGxCopyTex(void* destination, bool clear);
// Waits until pixel work (copies) is done before later commands read its memory.
void hostGxPixModeSync(void);

// ---- Draw sync and the write-gather pipe (gcExtHardwareSkinning, the skin buffers) ------------------

// The token is reached as soon as it is sent (every command runs when called), unless the
// controls hold it back (gx_control.h); the callback gets it at the next delivery point of the OS
// layer after it is reached, never inside this call.
void hostGxSetDrawSync(uint16_t token);
// Installs the draw-sync callback (null for none); returns the previous one.
HostGxDrawSyncCallback hostGxSetDrawSyncCallback(HostGxDrawSyncCallback callback);
// Sends the write port's values into memory from `memory` on (32-byte aligned) instead of the
// FIFO, until hostGxRestoreWriteGatherPipe.
void hostGxRedirectWriteGatherPipe(void* memory);
void hostGxRestoreWriteGatherPipe(void);

}  // extern "C"
