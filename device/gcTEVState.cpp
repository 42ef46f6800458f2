// TEV stages, colour channels and the blender tables.
#include "gcTEVState.h"

// Indexed by mode with no range check, so row order is part of the interface. Factors multiply
// source, then destination: row 4 gives source x destination (0.5 and 0.5 make 0.25), while row 5
// adds that product twice (0.5). The subtract row yields destination minus source, and the
// hardware ignores its factors.
const uint32_t gcBlendModeTable[7][4] = {
    {HOST_GX_BM_NONE, HOST_GX_BL_ONE, HOST_GX_BL_ZERO, HOST_GX_LO_COPY},
    {HOST_GX_BM_BLEND, HOST_GX_BL_SRCALPHA, HOST_GX_BL_INVSRCALPHA, HOST_GX_LO_COPY},
    {HOST_GX_BM_BLEND, HOST_GX_BL_ONE, HOST_GX_BL_ONE, HOST_GX_LO_COPY},
    {HOST_GX_BM_SUBTRACT, HOST_GX_BL_ONE, HOST_GX_BL_ONE, HOST_GX_LO_COPY},
    {HOST_GX_BM_BLEND, HOST_GX_BL_ZERO, HOST_GX_BL_SRCCLR, HOST_GX_LO_COPY},
    {HOST_GX_BM_BLEND, HOST_GX_BL_DSTCLR, HOST_GX_BL_SRCCLR, HOST_GX_LO_COPY},
    {HOST_GX_BM_BLEND, HOST_GX_BL_ONE, HOST_GX_BL_SRCALPHA, HOST_GX_LO_COPY},
};

const uint32_t gcAlphaCompTable[8] = {HOST_GX_NEVER,   HOST_GX_ALWAYS, HOST_GX_LESS,  HOST_GX_LEQUAL,
                                      HOST_GX_GREATER, HOST_GX_GEQUAL, HOST_GX_EQUAL, HOST_GX_NEQUAL};

const uint32_t gcUVWrapMode[3] = {HOST_GX_REPEAT, HOST_GX_CLAMP, HOST_GX_MIRROR};

// Both combiner pointers are dereferenced unchecked, so neither may be null. Since each stage
// writes the previous-result register, a later stage can take this one's result as an input.
void gcTEVState::SetTEV(uint32_t stage) const {
    const gcTEVCombiner& colour = *combiners[0];
    const gcTEVCombiner& alpha = *combiners[1];
    hostGxSetTevOrder(stage, texCoord, texMap, channel);
    hostGxSetTevColorOp(stage, colour.op, HOST_GX_TB_ZERO, colour.scale, colour.clamp, HOST_GX_TEVPREV);
    hostGxSetTevColorIn(stage, colour.in[0], colour.in[1], colour.in[2], colour.in[3]);
    hostGxSetTevAlphaOp(stage, alpha.op, HOST_GX_TB_ZERO, alpha.scale, alpha.clamp, HOST_GX_TEVPREV);
    hostGxSetTevAlphaIn(stage, alpha.in[0], alpha.in[1], alpha.in[2], alpha.in[3]);
    // These selections matter only where a combiner input names the constant.
    hostGxSetTevKColorSel(stage, kColorSel);
    hostGxSetTevKAlphaSel(stage, kAlphaSel);
    hostGxSetTevSwapMode(stage, HOST_GX_TEV_SWAP0, HOST_GX_TEV_SWAP0);
}

// Both colours are sent even when unlit: an unlit channel outputs its material source directly, so
// the material register can still show.
void gcRasterizerState::SetRasterizer(uint32_t channel) const {
    hostGxSetChanAmbColor(channel, ambient);
    hostGxSetChanMatColor(channel, material);
    if (lighting)
        hostGxSetChanCtrl(channel, true, ambSource, matSource, lightMask, HOST_GX_DF_CLAMP, attenuation);
    else
        hostGxSetChanCtrl(channel, false, ambSource, matSource, HOST_GX_LIGHT_NULL, HOST_GX_DF_NONE,
                          HOST_GX_AF_NONE);
}
