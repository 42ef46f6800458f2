// Host movie codec: sequence set-up, the picture decoders and the audio decoder.
#include <algorithm>
#include <cstring>

#include "byte_order.h"
#include "os_control.h"
#include "os_internal.h"
#include "vcodec_control.h"

namespace {

// Decodes I, P and B pictures from a bit stream into planar buffers owned by the caller, and
// copies or silences audio. hostVcodecInitSeqObj comes first, then hostVcodecSetBuffer, since the
// picture decoders refuse a sequence without size or work buffer. Each picture call goes through
// Begin, which counts it and applies injected cost or failure, then walks the macroblocks in
// raster order with one BitReader, and ends in Result, which counts refusals. A stream can turn
// out bad halfway, so a refused decode may leave the output partly written. The counters and
// injected settings are shared by all sequences.
struct CodecState {
    int decodes[3] = {0, 0, 0};  // I, P, B
    int audioDecodes = 0;
    int refusals = 0;
    int failIndex = -1;
    int costFirst = 0;
    int costCount = 0;
    uint64_t costTicks = 0;
};

CodecState& S() {
    static CodecState s;
    return s;
}

// MSB-first reader that never touches a byte past the payload: bits beyond it read as 0, and
// any code that reaches them marks the stream bad.
class BitReader {
public:
    BitReader(const void* data, uint32_t bytes) : m_Data(static_cast<const uint8_t*>(data)), m_Bytes(bytes) {}

    // Reading exactly to the end is good: with 2 bytes, position 16 passes and 17 is bad. Reads
    // past the end show only here, so callers must ask after reading.
    bool Bad() const { return m_Bad || m_Pos > uint64_t{m_Bytes} * 8; }

    // The next 57 bits at least, left-aligned.
    uint64_t Peek() const {
        const uint64_t byte = m_Pos >> 3;
        uint64_t word = 0;
        if (byte + 8 <= m_Bytes) {
            word = ReadBE64(m_Data + byte);
        } else {
            for (uint64_t i = 0; i < 8; ++i) word = word << 8 | (byte + i < m_Bytes ? m_Data[byte + i] : 0u);
        }
        // Shifts out the bits of the first byte already used: at position 13 the word starts at
        // byte 1 and loses 5 bits, leaving 59.
        return word << (m_Pos & 7);
    }
    // n must be 1 to 57: a shift by 64 is undefined, and Peek promises no more bits than that.
    uint32_t Bits(int n) {
        const uint32_t v = static_cast<uint32_t>(Peek() >> (64 - n));
        m_Pos += static_cast<unsigned>(n);
        return v;
    }
    // The number of leading zeros gives the code length: 00101 has 2 zeros, so 5 bits are taken as
    // 5 and the value is 4. A bad code returns 0 without moving.
    uint32_t Ue() {
        const uint64_t word = Peek();
        if (word == 0) {
            m_Bad = true;
            return 0;
        }
        const int zeros = __builtin_clzll(word);
        // At 24 zeros a code is 49 bits long, within what Peek guarantees, and the value stays
        // below 2 to the power 25, so the signed sums made from it cannot overflow.
        if (zeros > 24) {
            m_Bad = true;
            return 0;
        }
        const int length = 2 * zeros + 1;
        m_Pos += static_cast<unsigned>(length);
        return static_cast<uint32_t>(word >> (64 - length)) - 1;
    }
    int32_t Se() {
        const uint32_t k = Ue();
        // Odd k is positive and even k negative: 3 gives 4 >> 1 = 2, 4 gives -2, and 0 stays 0.
        return k & 1 ? static_cast<int32_t>((k + 1) >> 1) : -static_cast<int32_t>(k >> 1);
    }

private:
    const uint8_t* m_Data;
    uint32_t m_Bytes;
    uint64_t m_Pos = 0;
    bool m_Bad = false;
};

// Finds the median of a, b and a + b - c without sorting. For a = 10 and b = 20, c = 25 gives 10,
// c = 5 gives 20 and c = 12 gives 18.
inline uint8_t Median(int a, int b, int c) {
    const int hi = std::max(a, b), lo = std::min(a, b);
    if (c >= hi) return static_cast<uint8_t>(lo);
    if (c <= lo) return static_cast<uint8_t>(hi);
    return static_cast<uint8_t>(a + b - c);
}

struct Plane {
    uint8_t* pixels;
    int width, height;
};
struct ConstPlane {
    const uint8_t* pixels;
    int width, height;
};

// Reads neighbours from the output plane itself, so the pixels to the left and above must be final
// first. x and y are plane positions, which tell which neighbours exist.
inline uint8_t IntraPrediction(const uint8_t* p, int stride, int x, int y) {
    if (y == 0) return x == 0 ? 128 : p[-1];
    if (x == 0) return p[-stride];
    return Median(p[-1], p[-stride], p[-stride - 1]);
}

// One intra block at (x0, y0) of the plane.
bool IntraBlock(BitReader& bits, const Plane& plane, int x0, int y0) {
    const int stride = plane.width;
    uint8_t* row = plane.pixels + static_cast<size_t>(y0) * stride + x0;
    if (bits.Bits(1) == 0) {
        // Each pixel must be stored before the next is predicted, since the next one reads it.
        for (int y = 0; y < 8; ++y, row += stride)
            for (int x = 0; x < 8; ++x) row[x] = IntraPrediction(row + x, stride, x0 + x, y0 + y);
        return !bits.Bad();
    }
    if (bits.Bits(1) == 1) {
        for (int y = 0; y < 8; ++y, row += stride)
            for (int x = 0; x < 8; ++x) row[x] = static_cast<uint8_t>(bits.Bits(8));
        return !bits.Bad();
    }
    for (int y = 0; y < 8; ++y, row += stride) {
        for (int x = 0; x < 8; ++x) {
            const int r = bits.Se();
            // The cast keeps the low 8 bits: a prediction of 250 with residual 10 gives 260,
            // stored as 4.
            row[x] = static_cast<uint8_t>(IntraPrediction(row + x, stride, x0 + x, y0 + y) + r);
        }
        if (bits.Bad()) return false;
    }
    return true;
}

// The 8 x 8 prediction at (x0 + dx, y0 + dy) of a reference, its edges repeated outside.
void Fetch(const ConstPlane& ref, int x0, int y0, int dx, int dy, uint8_t out[64]) {
    const int x = x0 + dx, y = y0 + dy;
    // Rows can be copied whole only when all 64 pixels lie inside. Otherwise each coordinate is
    // clamped: in a 64-wide plane, x = 60 reads columns 60 to 63 and then 63 four more times.
    if (x >= 0 && y >= 0 && x + 8 <= ref.width && y + 8 <= ref.height) {
        const uint8_t* src = ref.pixels + static_cast<size_t>(y) * ref.width + x;
        for (int r = 0; r < 8; ++r, src += ref.width) std::memcpy(out + 8 * r, src, 8);
        return;
    }
    for (int r = 0; r < 8; ++r) {
        const int yy = std::clamp(y + r, 0, ref.height - 1);
        for (int c = 0; c < 8; ++c) {
            const int xx = std::clamp(x + c, 0, ref.width - 1);
            out[8 * r + c] = ref.pixels[static_cast<size_t>(yy) * ref.width + xx];
        }
    }
}

// One block from its prediction.
bool InterBlock(BitReader& bits, const Plane& plane, int x0, int y0, const uint8_t pred[64]) {
    const int stride = plane.width;
    uint8_t* row = plane.pixels + static_cast<size_t>(y0) * stride + x0;
    if (bits.Bits(1) == 0) {
        for (int y = 0; y < 8; ++y, row += stride) std::memcpy(row, pred + 8 * y, 8);
        return !bits.Bad();
    }
    if (bits.Bits(1) == 1) {
        for (int y = 0; y < 8; ++y, row += stride)
            for (int x = 0; x < 8; ++x) row[x] = static_cast<uint8_t>(bits.Bits(8));
        return !bits.Bad();
    }
    for (int y = 0; y < 8; ++y, row += stride) {
        for (int x = 0; x < 8; ++x) row[x] = static_cast<uint8_t>(pred[8 * y + x] + bits.Se());
        if (bits.Bad()) return false;
    }
    return true;
}

// Kept in the sequence's work buffer. sizeof(Vector) enters into hostVcodecBuffSize, so changing
// the fields changes the size callers must provide.
struct Vector {
    int16_t x, y;
};

// The three planes of a planar picture.
struct Picture {
    Plane planes[3];
};
struct ConstPicture {
    ConstPlane planes[3];
};

Picture Planes(const HostVcodecSequence* seq, void* base) {
    auto* p = static_cast<uint8_t*>(base);
    const int w = static_cast<int>(seq->width), h = static_cast<int>(seq->height);
    // For 32 x 16 the luminance takes 512 bytes, U starts at 512 and V at 640, each 16 x 8; the
    // picture ends at 768.
    const size_t luma = size_t{seq->width} * seq->height;
    return Picture{{{p, w, h}, {p + luma, w / 2, h / 2}, {p + luma + luma / 4, w / 2, h / 2}}};
}
ConstPicture ConstPlanes(const HostVcodecSequence* seq, const void* base) {
    Picture p = Planes(seq, const_cast<void*>(base));
    ConstPicture c;
    for (int i = 0; i < 3; ++i) c.planes[i] = ConstPlane{p.planes[i].pixels, p.planes[i].width, p.planes[i].height};
    return c;
}

// The block positions of a macroblock: plane, x, y.
struct BlockPlace {
    int plane, x, y;
};
// The order of the entries is the order of the blocks in the stream. Macroblock (1, 0) has
// luminance at x = 16 and 24, chroma at x = 8.
inline void Places(int mx, int my, BlockPlace out[6]) {
    out[0] = {0, mx * 16, my * 16};
    out[1] = {0, mx * 16 + 8, my * 16};
    out[2] = {0, mx * 16, my * 16 + 8};
    out[3] = {0, mx * 16 + 8, my * 16 + 8};
    out[4] = {1, mx * 8, my * 8};
    out[5] = {2, mx * 8, my * 8};
}

bool IntraMacroblock(BitReader& bits, const Picture& pic, int mx, int my) {
    BlockPlace places[6];
    Places(mx, my, places);
    for (const BlockPlace& b : places)
        if (!IntraBlock(bits, pic.planes[b.plane], b.x, b.y)) return false;
    return true;
}

// An inter macroblock from one reference, or from two averaged when `second` is set.
bool InterMacroblock(BitReader& bits, const Picture& pic, int mx, int my, const ConstPicture& first, Vector v0,
                     const ConstPicture* second, Vector v1) {
    BlockPlace places[6];
    Places(mx, my, places);
    for (const BlockPlace& b : places) {
        const int shift = b.plane ? 1 : 0;
        uint8_t pred[64];
        // Chroma planes are half size, so their vector is halved; the shift rounds down, making -3
        // into -2.
        Fetch(first.planes[b.plane], b.x, b.y, v0.x >> shift, v0.y >> shift, pred);
        if (second) {
            uint8_t other[64];
            Fetch(second->planes[b.plane], b.x, b.y, v1.x >> shift, v1.y >> shift, other);
            // Adding 1 rounds halves up: 10 and 13 average to 12.
            for (int i = 0; i < 64; ++i) pred[i] = static_cast<uint8_t>((pred[i] + other[i] + 1) >> 1);
        }
        if (!InterBlock(bits, pic.planes[b.plane], b.x, b.y, pred)) return false;
    }
    return true;
}

bool ReadVector(BitReader& bits, Vector predicted, Vector* out) {
    // Two statements fix the reading order, x before y. The range is tested on int before
    // narrowing, so 60 plus a difference of 10 is refused.
    const int x = predicted.x + bits.Se();
    const int y = predicted.y + bits.Se();
    if (bits.Bad() || x < -HOST_VCODEC_MAX_VECTOR || x > HOST_VCODEC_MAX_VECTOR || y < -HOST_VCODEC_MAX_VECTOR ||
        y > HOST_VCODEC_MAX_VECTOR)
        return false;
    *out = Vector{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return true;
}

bool Usable(const HostVcodecSequence* seq) {
    return seq && seq->width && seq->height && seq->workBuffer;
}

// Counts the decode and applies its injected cost and failure; false when it is to fail.
bool Begin(char kind) {
    CodecState& s = S();
    // Taken before counting and over all three kinds, so the first decode since the reset has
    // index 0.
    const int index = s.decodes[0] + s.decodes[1] + s.decodes[2];
    ++s.decodes[kind == 'I' ? 0 : kind == 'P' ? 1 : 2];
    // With first 3 and count 2, decodes 3 and 4 are charged. Zero ticks or a clock that is not
    // virtual skips the charge.
    if (s.costTicks && index >= s.costFirst && index - s.costFirst < s.costCount && hostOsIsVirtualTime())
        hostOsControlAdvanceTime(s.costTicks);
    return index != s.failIndex;
}

bool Result(bool ok) {
    if (!ok) ++S().refusals;
    return ok;
}

enum class Kind { P, B };

// The output must not overlap a reference, because later macroblocks still read reference pixels.
// A P picture gets the same reference in both places and uses only refs[0].
bool DecodeInter(Kind kind, HostVcodecSequence* seq, const void* payload, uint32_t bytes, void* output,
                 const void* older, const void* newer) {
    const Picture pic = Planes(seq, output);
    const ConstPicture refs[2] = {ConstPlanes(seq, older), ConstPlanes(seq, newer)};
    const int mbw = static_cast<int>(seq->width / 16), mbh = static_cast<int>(seq->height / 16);
    auto* vectors = static_cast<Vector*>(seq->workBuffer);
    BitReader bits(payload, bytes);
    for (int my = 0; my < mbh; ++my) {
        for (int mx = 0; mx < mbw; ++mx) {
            // Two slots a macroblock: here[0] for the older reference, here[1] for the newer.
            // here[-2] and here[-1] are therefore the left neighbour's pair, which does not exist
            // at mx = 0.
            Vector* here = vectors + 2 * (static_cast<size_t>(my) * mbw + mx);
            const Vector left0 = mx ? here[-2] : Vector{0, 0};
            const Vector left1 = mx ? here[-1] : Vector{0, 0};
            // Clearing before the mode is known leaves zero for a skipped or intra macroblock and
            // for a reference not used, so the right neighbour never predicts from an earlier
            // picture's vectors.
            here[0] = here[1] = Vector{0, 0};
            const uint32_t mode = bits.Ue();
            if (bits.Bad()) return false;
            bool ok = false;
            if (kind == Kind::P) {
                if (mode == 0) {
                    BlockPlace places[6];
                    Places(mx, my, places);
                    for (const BlockPlace& b : places) {
                        const ConstPlane& src = refs[0].planes[b.plane];
                        const Plane& dst = pic.planes[b.plane];
                        for (int r = 0; r < 8; ++r)
                            std::memcpy(dst.pixels + static_cast<size_t>(b.y + r) * dst.width + b.x,
                                        src.pixels + static_cast<size_t>(b.y + r) * src.width + b.x, 8);
                    }
                    ok = true;
                } else if (mode == 1) {
                    ok = ReadVector(bits, left0, &here[0]) &&
                         InterMacroblock(bits, pic, mx, my, refs[0], here[0], nullptr, Vector{0, 0});
                } else if (mode == 2) {
                    ok = IntraMacroblock(bits, pic, mx, my);
                }
            } else {
                if (mode == 0) {
                    ok = ReadVector(bits, left0, &here[0]) &&
                         InterMacroblock(bits, pic, mx, my, refs[0], here[0], nullptr, Vector{0, 0});
                } else if (mode == 1) {
                    ok = ReadVector(bits, left1, &here[1]) &&
                         InterMacroblock(bits, pic, mx, my, refs[1], here[1], nullptr, Vector{0, 0});
                } else if (mode == 2) {
                    ok = ReadVector(bits, left0, &here[0]) && ReadVector(bits, left1, &here[1]) &&
                         InterMacroblock(bits, pic, mx, my, refs[0], here[0], &refs[1], here[1]);
                } else if (mode == 3) {
                    ok = IntraMacroblock(bits, pic, mx, my);
                }
            }
            if (!ok) return false;
        }
    }
    return !bits.Bad();
}

}  // namespace

extern "C" {

void hostVcodecInitDecoder(void) {}

bool hostVcodecInitSeqObj(HostVcodecSequence* sequence, const void* videoInfo) {
    if (!sequence) return false;
    *sequence = HostVcodecSequence{};
    // The object is already cleared at this point, work buffer included, so hostVcodecSetBuffer
    // must follow every set-up.
    if (!videoInfo) return false;
    const auto* info = static_cast<const uint8_t*>(videoInfo);
    const uint32_t width = ReadBE16(info), height = ReadBE16(info + 2);
    const uint32_t h = info[4], v = info[5];
    if (h != 2 || v != 2) return false;
    if (width == 0 || height == 0 || width % 16 || height % 16 || width > HOST_VCODEC_MAX_SIZE ||
        height > HOST_VCODEC_MAX_SIZE)
        return false;
    sequence->width = width;
    sequence->height = height;
    sequence->hSampling = h;
    sequence->vSampling = v;
    return true;
}

uint32_t hostVcodecBuffSize(const HostVcodecSequence* sequence) {
    // A 640 x 480 sequence needs 40 * 30 macroblocks * 2 vectors * 4 bytes = 9,600 bytes.
    if (!sequence || !sequence->width) return 0;
    // Two vectors (older and newer reference) a macroblock.
    return sequence->width / 16 * (sequence->height / 16) * 2 * sizeof(Vector);
}

void hostVcodecSetBuffer(HostVcodecSequence* sequence, void* workBuffer) {
    if (sequence) sequence->workBuffer = workBuffer;
}

uint32_t hostVcodecPictureBytes(const HostVcodecSequence* sequence) {
    if (!sequence) return 0;
    return sequence->width * sequence->height / 2 * 3;
}

bool hostVcodecDecodeIpic(HostVcodecSequence* sequence, const void* payload, uint32_t bytes, void* output) {
    // Begin runs before the argument checks, so refused calls are counted and shift the index of
    // later decodes too.
    const bool go = Begin('I');
    if (!go || !Usable(sequence) || !payload || !output) return Result(false);
    const Picture pic = Planes(sequence, output);
    BitReader bits(payload, bytes);
    const int mbw = static_cast<int>(sequence->width / 16), mbh = static_cast<int>(sequence->height / 16);
    for (int my = 0; my < mbh; ++my)
        for (int mx = 0; mx < mbw; ++mx)
            if (!IntraMacroblock(bits, pic, mx, my)) return Result(false);
    return Result(!bits.Bad());
}

bool hostVcodecDecodePpic(HostVcodecSequence* sequence, const void* payload, uint32_t bytes, void* output,
                          const void* reference) {
    const bool go = Begin('P');
    if (!go || !Usable(sequence) || !payload || !output || !reference) return Result(false);
    return Result(DecodeInter(Kind::P, sequence, payload, bytes, output, reference, reference));
}

bool hostVcodecDecodeBpic(HostVcodecSequence* sequence, const void* payload, uint32_t bytes, void* output,
                          const void* older, const void* newer) {
    const bool go = Begin('B');
    if (!go || !Usable(sequence) || !payload || !output || !older || !newer) return Result(false);
    return Result(DecodeInter(Kind::B, sequence, payload, bytes, output, older, newer));
}

bool hostVcodecAudioDecode(const void* payload, uint32_t bytes, void* output, uint32_t capacity, uint32_t channels,
                           uint32_t kind, uint32_t samples, void* state) {
    ++S().audioDecodes;
    (void)state;
    if (!output || (channels != 1 && channels != 2)) return Result(false);
    // Computed in 64 bits so that a huge sample count cannot wrap and pass the capacity test;
    // 1,000 stereo samples need 4,000 bytes.
    const uint64_t need = uint64_t{samples} * channels * 2;
    if (need > capacity) return Result(false);
    if (kind != 0) {
        std::memset(output, 0, need);
        return true;
    }
    // A null payload is accepted only when there is nothing to copy; silence above never looks at
    // the payload.
    if (need > bytes || (need && !payload)) return Result(false);
    if (need) std::memcpy(output, payload, need);
    return true;
}

void hostVcodecControlReset(void) {
    S() = CodecState{};
}
int hostVcodecControlPictureDecodes(char kind) {
    const CodecState& s = S();
    switch (kind) {
    case 'I':
        return s.decodes[0];
    case 'P':
        return s.decodes[1];
    case 'B':
        return s.decodes[2];
    default:
        return s.decodes[0] + s.decodes[1] + s.decodes[2];
    }
}
int hostVcodecControlAudioDecodes(void) {
    return S().audioDecodes;
}
int hostVcodecControlRefusals(void) {
    return S().refusals;
}
void hostVcodecControlFailDecode(int index) {
    S().failIndex = index;
}
void hostVcodecControlSetDecodeCost(int first, int count, uint64_t ticks) {
    S().costFirst = first;
    S().costCount = count;
    S().costTicks = ticks;
}

}  // extern "C"
