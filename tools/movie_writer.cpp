/*
 * Encodes planar pictures (full-size luminance, then two quarter-size colour planes) and 16-bit
 * sound into a movie's bytes, and makes sample movies to feed that path. BuildMovie checks its
 * input, cuts the pictures into groups, has each one coded as an I, P or B picture and collects
 * the results as records; WriteMovie then lays the records out big-endian behind the header.
 * Pictures are coded by 16 x 16 macroblock, the candidate codings being compared by their exact
 * bit counts. The coding loses nothing, so source pictures serve directly as references.
 * UpdateMovieCounts has to run before WriteMovie, which copies the totals as they stand.
 */
#include "movie_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "byte_order.h"

namespace zvtools {

namespace {

// Whole luminance pixels each way, so a full search tries 17 x 17 = 289 vectors for each
// macroblock and reference.
constexpr int kSearch = 8;

// Packs bits into bytes from the top bit down. The last byte's unused low bits stay zero, and
// after Take the writer is spent.
class BitWriter {
public:
    // Writes the low `bits` bits of value, highest first. A width of 0 writes nothing, which Ue
    // relies on for k = 0.
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            // A byte is added only when a bit is about to go into it, so a stream ending on a byte
            // boundary has no spare byte.
            if (m_Used == 0) m_Bytes.push_back(0);
            if (value >> i & 1) m_Bytes.back() |= static_cast<unsigned char>(0x80 >> m_Used);
            m_Used = (m_Used + 1) & 7;
        }
    }
    // Exp-Golomb code: n zeros, then k + 1 in n + 1 bits. For k = 4 the value is 5, n is 2 and the
    // bits are 00101; k = 0 is the single bit 1.
    void Ue(uint32_t k) {
        const uint64_t v = uint64_t{k} + 1;
        int n = 0;
        while (v >> (n + 1)) ++n;
        Put(0, n);
        Put(static_cast<uint32_t>(v), n + 1);
    }
    // Folds signed values into unsigned ones with small magnitudes first: 0, 1, -1, 2, -2 become
    // 0, 1, 2, 3, 4.
    void Se(int v) { Ue(v > 0 ? static_cast<uint32_t>(2 * v - 1) : static_cast<uint32_t>(-2 * v)); }
    std::vector<unsigned char> Take() { return std::move(m_Bytes); }

private:
    std::vector<unsigned char> m_Bytes;
    int m_Used = 0;
};

// The length Ue would write, found without writing. The two must stay in step, or the mode choices
// rest on wrong costs.
inline unsigned UeBits(uint32_t k) {
    unsigned n = 0;
    while ((uint64_t{k} + 1) >> (n + 1)) ++n;
    return 2 * n + 1;
}
// Has to use the same folding as BitWriter::Se.
inline unsigned SeBits(int v) { return UeBits(v > 0 ? static_cast<uint32_t>(2 * v - 1) : static_cast<uint32_t>(-2 * v)); }

// A view of one plane inside a caller's buffer; it owns nothing, so the buffer must outlive it.
struct Plane {
    const unsigned char* pixels;
    int width, height;
    // Coordinates outside the plane are clamped, so the border pixels repeat outwards and motion
    // vectors may point past the edge.
    unsigned char At(int x, int y) const {
        return pixels[static_cast<size_t>(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)];
    }
};
struct Planes {
    Plane p[3];
};
// For 640 x 480 the planes start at 0, 307200 and 384000. Both sides must be even for the
// half-size planes to fit these offsets.
Planes Split(unsigned width, unsigned height, const unsigned char* base) {
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const size_t luma = size_t{width} * height;
    return Planes{{{base, w, h}, {base + luma, w / 2, h / 2}, {base + luma + luma / 4, w / 2, h / 2}}};
}

struct BlockPlace {
    int plane, x, y;
};
// The order of the blocks in the stream: four luminance blocks row by row, then one from each
// colour plane. Macroblock (2, 1) starts at (32, 16) in luminance and at (16, 8) in colour.
void Places(int mx, int my, BlockPlace out[6]) {
    out[0] = {0, mx * 16, my * 16};
    out[1] = {0, mx * 16 + 8, my * 16};
    out[2] = {0, mx * 16, my * 16 + 8};
    out[3] = {0, mx * 16 + 8, my * 16 + 8};
    out[4] = {1, mx * 8, my * 8};
    out[5] = {2, mx * 8, my * 8};
}

// Predicts a pixel from its left (a), upper (b) and upper-left (c) neighbours, as JPEG-LS does.
// With a = 100 and b = 120, c = 130 suggests an edge and gives 100, while c = 110 gives 100 + 120
// - 110 = 110. The last case lies strictly between a and b, so it fits a byte.
unsigned char Median(int a, int b, int c) {
    const int hi = std::max(a, b), lo = std::min(a, b);
    if (c >= hi) return static_cast<unsigned char>(lo);
    if (c <= lo) return static_cast<unsigned char>(hi);
    return static_cast<unsigned char>(a + b - c);
}

// A block's pixels and its prediction, and the code of fewest bits for them.
struct Block {
    unsigned char pixels[64];
    unsigned char pred[64];
    // Code 0 is an exact prediction (1 bit), code 1 sends 64 signed differences behind a 2-bit
    // prefix, and code 2 sends the raw pixels in 2 + 512 bits. The raw form caps the cost of a
    // badly predicted block at 514 bits.
    int Code(unsigned* bits) const {
        unsigned residual = 2;
        bool zero = true;
        for (int i = 0; i < 64; ++i) {
            // The difference wraps modulo 256 into -128..127: pixel 250 with prediction 5 gives
            // 245, stored as -11. Adding it back modulo 256 restores the pixel exactly. Write must
            // form it in the same way.
            const int r = static_cast<int8_t>(static_cast<unsigned char>(pixels[i] - pred[i]));
            zero &= r == 0;
            residual += SeBits(r);
        }
        if (zero) {
            *bits = 1;
            return 0;
        }
        // On a tie the differences win over the raw pixels.
        if (residual <= 2 + 512) {
            *bits = residual;
            return 1;
        }
        *bits = 2 + 512;
        return 2;
    }
    // `code` must be the one Code chose for this block: code 0 written for an inexact prediction
    // would drop the differences. The prefixes are 0, 10 and 11.
    void Write(BitWriter& out, int code) const {
        if (code == 0) {
            out.Put(0, 1);
        } else if (code == 1) {
            out.Put(2, 2);
            for (int i = 0; i < 64; ++i) out.Se(static_cast<int8_t>(static_cast<unsigned char>(pixels[i] - pred[i])));
        } else {
            out.Put(3, 2);
            for (int i = 0; i < 64; ++i) out.Put(pixels[i], 8);
        }
    }
};

// Reads without clamping, so the whole 8 x 8 block must lie inside the plane. The encoders ensure
// this by looping over whole macroblocks only.
void Take(const Plane& plane, int x0, int y0, unsigned char out[64]) {
    for (int y = 0; y < 8; ++y) std::memcpy(out + 8 * y, plane.pixels + static_cast<size_t>(y0 + y) * plane.width + x0, 8);
}

// Predicts each pixel from neighbours in the picture itself, including ones within the same block.
// A reader must therefore rebuild pixels one at a time, row by row; the neighbours used all come
// earlier in block order.
void IntraPrediction(const Plane& plane, int x0, int y0, unsigned char out[64]) {
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int px = x0 + x, py = y0 + y;
            const unsigned char* p = plane.pixels + static_cast<size_t>(py) * plane.width + px;
            unsigned char v;
            // The edges lack some neighbours: the plane's first pixel is predicted as 128, the
            // rest of the top row from the left, and the left column from above.
            if (py == 0) {
                v = px == 0 ? 128 : p[-1];
            } else if (px == 0) {
                v = p[-plane.width];
            } else {
                v = Median(p[-1], p[-plane.width], p[-plane.width - 1]);
            }
            out[8 * y + x] = v;
        }
    }
}

// Copies the reference block displaced by (dx, dy) in the plane's own whole pixels; no fractional
// positions are interpolated.
void Fetch(const Plane& ref, int x0, int y0, int dx, int dy, unsigned char out[64]) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) out[8 * y + x] = ref.At(x0 + dx + x, y0 + dy + y);
}

// A displacement in luminance pixels; the default zero is also the predicted vector at the start
// of a row.
struct Vec {
    int x = 0, y = 0;
};

// The six blocks of a macroblock with their codes and bits.
struct Macroblock {
    Block blocks[6];
    int codes[6];
    unsigned bits = 0;
    // Picks each block's code and totals the bits. It must run once pixels and predictions are
    // filled in and before Write, because codes has no initial value.
    void Finish() {
        bits = 0;
        for (int i = 0; i < 6; ++i) {
            unsigned b = 0;
            codes[i] = blocks[i].Code(&b);
            bits += b;
        }
    }
    // Statistics are counted here rather than in Finish, so candidates that lose the comparison
    // leave no trace in them. stats may be null.
    void Write(BitWriter& out, MovieEncodeStats* stats) const {
        for (int i = 0; i < 6; ++i) {
            blocks[i].Write(out, codes[i]);
            if (stats) ++stats->blockCodes[codes[i]];
        }
    }
};

Macroblock Intra(const Planes& pic, int mx, int my) {
    Macroblock mb;
    BlockPlace places[6];
    Places(mx, my, places);
    for (int i = 0; i < 6; ++i) {
        Take(pic.p[places[i].plane], places[i].x, places[i].y, mb.blocks[i].pixels);
        IntraPrediction(pic.p[places[i].plane], places[i].x, places[i].y, mb.blocks[i].pred);
    }
    mb.Finish();
    return mb;
}

// Predicts from reference a alone, or from the mean of a and b when b is given; vb is unused when
// b is null.
Macroblock Inter(const Planes& pic, int mx, int my, const Planes& a, Vec va, const Planes* b, Vec vb) {
    Macroblock mb;
    BlockPlace places[6];
    Places(mx, my, places);
    for (int i = 0; i < 6; ++i) {
        const BlockPlace& pl = places[i];
        // Colour planes are half size, so their vector is halved. The shift rounds down: 3 becomes
        // 1 and -3 becomes -2, and a reader has to round the same way.
        const int s = pl.plane ? 1 : 0;
        Take(pic.p[pl.plane], pl.x, pl.y, mb.blocks[i].pixels);
        Fetch(a.p[pl.plane], pl.x, pl.y, va.x >> s, va.y >> s, mb.blocks[i].pred);
        if (b) {
            unsigned char other[64];
            Fetch(b->p[pl.plane], pl.x, pl.y, vb.x >> s, vb.y >> s, other);
            // The mean rounds halves up: 10 and 11 give 11.
            for (int k = 0; k < 64; ++k)
                mb.blocks[i].pred[k] = static_cast<unsigned char>((mb.blocks[i].pred[k] + other[k] + 1) >> 1);
        }
    }
    mb.Finish();
    return mb;
}

// Luminance difference of the macroblock against the reference at the vector.
unsigned Sad(const Plane& cur, const Plane& ref, int mx, int my, Vec v, unsigned limit) {
    unsigned sad = 0;
    const int x0 = mx * 16, y0 = my * 16;
    // When the displaced 16 x 16 area lies wholly inside the reference, rows are read directly;
    // otherwise At clamps each pixel. Both give the same sum.
    const bool inside = x0 + v.x >= 0 && y0 + v.y >= 0 && x0 + v.x + 16 <= ref.width && y0 + v.y + 16 <= ref.height;
    for (int y = 0; y < 16 && sad < limit; ++y) {
        const unsigned char* c = cur.pixels + static_cast<size_t>(y0 + y) * cur.width + x0;
        if (inside) {
            const unsigned char* r = ref.pixels + static_cast<size_t>(y0 + y + v.y) * ref.width + x0 + v.x;
            for (int x = 0; x < 16; ++x) sad += static_cast<unsigned>(std::abs(c[x] - r[x]));
        } else {
            for (int x = 0; x < 16; ++x) sad += static_cast<unsigned>(std::abs(c[x] - ref.At(x0 + x + v.x, y0 + y + v.y)));
        }
    }
    return sad;
}

// The vector within 8 pixels of zero with the least luminance difference (the one nearest the
// predicted vector among equals).
Vec Search(const Planes& pic, const Planes& ref, int mx, int my, Vec predicted) {
    Vec best{};
    unsigned bestSad = Sad(pic.p[0], ref.p[0], mx, my, best, ~0u);
    unsigned bestBits = SeBits(-predicted.x) + SeBits(-predicted.y);
    // An exact match at the zero vector is taken at once, whatever the predicted vector is.
    if (bestSad == 0) return best;
    for (int dy = -kSearch; dy <= kSearch; ++dy) {
        for (int dx = -kSearch; dx <= kSearch; ++dx) {
            const Vec v{dx, dy};
            // The limit is one above the best sum so that ties are summed in full. With bestSad
            // itself as the limit, a partial sum equal to it could pass for a tie.
            const unsigned sad = Sad(pic.p[0], ref.p[0], mx, my, v, bestSad + 1);
            const unsigned bits = SeBits(dx - predicted.x) + SeBits(dy - predicted.y);
            // Equal sums are settled by the bits of the vector difference; if these are equal too,
            // the earlier vector stays.
            if (sad < bestSad || (sad == bestSad && bits < bestBits)) {
                best = v;
                bestSad = sad;
                bestBits = bits;
            }
        }
    }
    return best;
}

// Compares all six blocks at zero displacement, colour included, since a macroblock skipped on
// this test sends no corrections.
bool SameAsReference(const Planes& pic, const Planes& ref, int mx, int my) {
    BlockPlace places[6];
    Places(mx, my, places);
    for (const BlockPlace& pl : places) {
        unsigned char a[64], b[64];
        Take(pic.p[pl.plane], pl.x, pl.y, a);
        Take(ref.p[pl.plane], pl.x, pl.y, b);
        if (std::memcmp(a, b, 64) != 0) return false;
    }
    return true;
}

// Sends the difference from the predicted vector, x before y. VectorBits has to count the same two
// codes.
void WriteVector(BitWriter& out, Vec v, Vec predicted) {
    out.Se(v.x - predicted.x);
    out.Se(v.y - predicted.y);
}
unsigned VectorBits(Vec v, Vec predicted) { return SeBits(v.x - predicted.x) + SeBits(v.y - predicted.y); }

}  // namespace

std::vector<unsigned char> EncodeIPicture(unsigned width, unsigned height, const unsigned char* picture,
                                          MovieEncodeStats* stats) {
    const Planes pic = Split(width, height, picture);
    BitWriter out;
    for (int my = 0; my < static_cast<int>(height / 16); ++my)
        for (int mx = 0; mx < static_cast<int>(width / 16); ++mx) Intra(pic, mx, my).Write(out, stats);
    return out.Take();
}

std::vector<unsigned char> EncodePPicture(unsigned width, unsigned height, const unsigned char* picture,
                                          const unsigned char* reference, MovieEncodeStats* stats) {
    const Planes pic = Split(width, height, picture), ref = Split(width, height, reference);
    BitWriter out;
    for (int my = 0; my < static_cast<int>(height / 16); ++my) {
        // The predicted vector is that of the macroblock to the left, restarting at zero on each
        // row. It also returns to zero after a skipped or intra macroblock, and a reader must
        // follow the same rule.
        Vec left{};
        for (int mx = 0; mx < static_cast<int>(width / 16); ++mx) {
            if (SameAsReference(pic, ref, mx, my)) {
                // Mode 0 costs a single bit and carries neither vector nor blocks.
                out.Ue(0);
                if (stats) ++stats->pModes[0];
                left = Vec{};
                continue;
            }
            const Vec v = Search(pic, ref, mx, my, left);
            const Macroblock motion = Inter(pic, mx, my, ref, v, nullptr, Vec{});
            const Macroblock intra = Intra(pic, mx, my);
            // Search looked at luminance only; this comparison counts everything sent, namely
            // mode, vector and all six blocks. Ties go to motion.
            const unsigned motionBits = UeBits(1) + VectorBits(v, left) + motion.bits;
            const unsigned intraBits = UeBits(2) + intra.bits;
            if (motionBits <= intraBits) {
                out.Ue(1);
                WriteVector(out, v, left);
                motion.Write(out, stats);
                if (stats) ++stats->pModes[1];
                left = v;
            } else {
                out.Ue(2);
                intra.Write(out, stats);
                if (stats) ++stats->pModes[2];
                left = Vec{};
            }
        }
    }
    return out.Take();
}

std::vector<unsigned char> EncodeBPicture(unsigned width, unsigned height, const unsigned char* picture,
                                          const unsigned char* older, const unsigned char* newer,
                                          MovieEncodeStats* stats) {
    const Planes pic = Split(width, height, picture), a = Split(width, height, older), b = Split(width, height, newer);
    BitWriter out;
    for (int my = 0; my < static_cast<int>(height / 16); ++my) {
        Vec leftA{}, leftB{};
        for (int mx = 0; mx < static_cast<int>(width / 16); ++mx) {
            // Each reference is searched separately, against its own predicted vector.
            const Vec va = Search(pic, a, mx, my, leftA), vb = Search(pic, b, mx, my, leftB);
            // The index here is the mode number written to the stream: older reference, newer
            // reference, mean of both, intra. The same order holds in bits and in stats->bModes.
            const Macroblock mbs[4] = {Inter(pic, mx, my, a, va, nullptr, Vec{}), Inter(pic, mx, my, b, vb, nullptr, Vec{}),
                                       Inter(pic, mx, my, a, va, &b, vb), Intra(pic, mx, my)};
            const unsigned bits[4] = {UeBits(0) + VectorBits(va, leftA) + mbs[0].bits,
                                      UeBits(1) + VectorBits(vb, leftB) + mbs[1].bits,
                                      UeBits(2) + VectorBits(va, leftA) + VectorBits(vb, leftB) + mbs[2].bits,
                                      UeBits(3) + mbs[3].bits};
            int mode = 0;
            // The strict comparison keeps the lowest mode number on a tie.
            for (int m = 1; m < 4; ++m)
                if (bits[m] < bits[mode]) mode = m;
            out.Ue(static_cast<uint32_t>(mode));
            // In mode 2 the older reference's vector comes first.
            if (mode == 0 || mode == 2) WriteVector(out, va, leftA);
            if (mode == 1 || mode == 2) WriteVector(out, vb, leftB);
            mbs[mode].Write(out, stats);
            if (stats) ++stats->bModes[mode];
            // A reference this macroblock did not use has its predicted vector reset to zero.
            leftA = mode == 0 || mode == 2 ? va : Vec{};
            leftB = mode == 1 || mode == 2 ? vb : Vec{};
        }
    }
    return out.Take();
}

// Recomputes totals and largest sizes from the records, clearing the old values first, so it can
// be run again after records change.
void UpdateMovieCounts(Movie* movie) {
    movie->videoRecords = movie->audioRecords = 0;
    movie->largestVideoPayload = movie->largestAudioPayload = 0;
    for (MovieGroup& group : movie->groups) {
        group.videoRecords = group.audioRecords = 0;
        for (const MovieRecord& r : group.records) {
            // A nonzero sizeField replaces the computed size. Otherwise the size is the payload
            // plus the 4 bytes of the record's word: a 100-byte payload gives 104. WriteMovie
            // applies the same rule.
            const uint32_t size = r.sizeField ? r.sizeField : static_cast<uint32_t>(r.payload.size() + 4);
            // Type 0 is audio; any other type counts as video.
            if (r.type == 0) {
                ++group.audioRecords;
                movie->largestAudioPayload = std::max(movie->largestAudioPayload, size);
            } else {
                ++group.videoRecords;
                movie->largestVideoPayload = std::max(movie->largestVideoPayload, size);
            }
        }
        movie->videoRecords += group.videoRecords;
        movie->audioRecords += group.audioRecords;
    }
}

std::vector<unsigned char> WriteMovie(const Movie& movie) {
    // The header starts as zeros, so bytes not assigned below stay zero.
    std::vector<unsigned char> out(kMovieHeaderBytes, 0);
    static const char kSignature[] = "ZVMOVIE 1";
    // The copy includes the terminating zero, 10 bytes in all.
    std::memcpy(out.data(), kSignature, sizeof kSignature);
    WriteBE32(&out[28], movie.videoRecords);
    WriteBE32(&out[32], movie.audioRecords);
    WriteBE32(&out[36], movie.intervalMicroseconds);
    WriteBE32(&out[40], movie.largestVideoPayload);
    WriteBE32(&out[48], movie.largestAudioPayload);
    WriteBE16(&out[52], movie.width);
    WriteBE16(&out[54], movie.height);
    out[56] = movie.hSampling;
    out[57] = movie.vSampling;
    out[60] = movie.channels;
    WriteBE32(&out[64], movie.sampleRate);
    for (const MovieGroup& group : movie.groups) {
        const size_t at = out.size();
        out.resize(at + kMovieGroupHeaderBytes, 0);
        WriteBE32(&out[at + 8], group.videoRecords);
        WriteBE32(&out[at + 12], group.audioRecords);
        for (const MovieRecord& r : group.records) {
            // Positions are kept as offsets because growing the vector may move its storage.
            const size_t head = out.size();
            out.resize(head + kMovieRecordHeadBytes);
            WriteBE16(&out[head], r.type);
            WriteBE16(&out[head + 2], r.kind);
            // A nonzero sizeField is written as given, while the payload still goes out at its
            // real length.
            WriteBE32(&out[head + 4], r.sizeField ? r.sizeField : static_cast<uint32_t>(r.payload.size() + 4));
            WriteBE32(&out[head + 8], r.word);
            out.insert(out.end(), r.payload.begin(), r.payload.end());
        }
    }
    return out;
}

// On failure this returns false with a short reason in *error and leaves *out untouched. An empty
// picture list gives a movie without groups.
bool BuildMovie(const MovieLayout& layout, const std::vector<std::vector<unsigned char>>& pictures,
                const SoundData* sound, Movie* out, std::string* error, MovieEncodeStats* stats) {
    const unsigned w = layout.width, h = layout.height;
    if (w == 0 || h == 0 || w % 16 || h % 16 || w > 2048 || h > 2048) {
        *error = "picture size";
        return false;
    }
    if (layout.groupPictures < 1 || layout.groupPictures > 15) {
        *error = "group size";
        return false;
    }
    if (layout.intervalMicroseconds == 0) {
        *error = "interval";
        return false;
    }
    // Null sound, or sound without frames, makes a silent movie, and its format is then not
    // checked.
    const bool withSound = sound && sound->Frames() > 0;
    if (withSound && (sound->bits != 16 || sound->rate == 0 || sound->rate > 48000 || sound->channels < 1 ||
                      sound->channels > 2)) {
        *error = "sound format";
        return false;
    }
    const size_t pictureBytes = size_t{w} * h / 2 * 3;
    for (const auto& p : pictures) {
        if (p.size() != pictureBytes) {
            *error = "picture bytes";
            return false;
        }
    }
    Movie movie;
    movie.intervalMicroseconds = layout.intervalMicroseconds;
    movie.width = static_cast<uint16_t>(w);
    movie.height = static_cast<uint16_t>(h);
    if (withSound) {
        movie.channels = static_cast<uint8_t>(sound->channels);
        movie.sampleRate = sound->rate;
    }
    // The first sample of picture n's time.
    auto sampleAt = [&](size_t n) -> size_t {
        if (!withSound) return 0;
        // Computed from the start of the movie instead of adding up durations, so rounding does
        // not build up. At 33333 microseconds and 32000 Hz, pictures 0, 1 and 2 start at samples
        // 0, 1066 and 2133, giving records of 1066 and 1067 samples.
        const uint64_t s = uint64_t{n} * layout.intervalMicroseconds * sound->rate / 1000000;
        return static_cast<size_t>(std::min<uint64_t>(s, sound->Frames()));
    };
    for (size_t first = 0; first < pictures.size(); first += layout.groupPictures) {
        const size_t count = std::min<size_t>(layout.groupPictures, pictures.size() - first);
        MovieGroup group;
        // A group's audio records, one for each picture's time, all precede its video records.
        for (size_t n = first; withSound && n < first + count; ++n) {
            const size_t from = sampleAt(n), to = sampleAt(n + 1);
            // Once the sound has run out, the remaining pictures get no audio record.
            if (to <= from) continue;
            MovieRecord r;
            r.type = 0;
            r.kind = 0;
            // For audio the word is the number of samples per channel.
            r.word = static_cast<uint32_t>(to - from);
            for (size_t i = from; i < to; ++i) {
                for (unsigned c = 0; c < sound->channels; ++c) {
                    // Samples are stored high byte first, with the channels interleaved.
                    const auto v = static_cast<uint16_t>(sound->Sample(i, c));
                    r.payload.push_back(static_cast<unsigned char>(v >> 8));
                    r.payload.push_back(static_cast<unsigned char>(v));
                }
            }
            group.records.push_back(std::move(r));
        }
        // Anchors every third picture and at the group's last; the B pictures behind each anchor.
        std::vector<size_t> anchors;
        for (size_t i = 0; i < count; i += 3) anchors.push_back(i);
        // The group's last picture must be an anchor, since a B picture needs a newer reference
        // and none is taken from the next group. Five pictures give anchors 0, 3, 4; a single
        // picture gives just 0.
        if (anchors.back() != count - 1) anchors.push_back(count - 1);
        auto picture = [&](size_t i) { return pictures[first + i].data(); };
        auto add = [&](uint16_t kind, size_t i, std::vector<unsigned char> payload) {
            MovieRecord r;
            r.type = 1;
            r.kind = kind;
            // For video the word is the picture's place within the group in display order, which
            // the order of the records does not show.
            r.word = static_cast<uint32_t>(i);
            r.payload = std::move(payload);
            group.records.push_back(std::move(r));
        };
        add(kMoviePictureI, 0, EncodeIPicture(w, h, picture(0), stats));
        // Each P picture precedes the B pictures between it and the anchor before it, because both
        // references must be known first. Seven pictures are stored as 0, 3, 1, 2, 6, 4, 5.
        for (size_t k = 1; k < anchors.size(); ++k) {
            const size_t a = anchors[k - 1], b = anchors[k];
            add(kMoviePictureP, b, EncodePPicture(w, h, picture(b), picture(a), stats));
            for (size_t i = a + 1; i < b; ++i) add(kMoviePictureB, i, EncodeBPicture(w, h, picture(i), picture(a), picture(b), stats));
        }
        movie.groups.push_back(std::move(group));
    }
    UpdateMovieCounts(&movie);
    *out = std::move(movie);
    return true;
}

// ---- Sample movies ----

const char* const kSampleMovieNames[5] = {"kvn.h4m", "orvanic.h4m", "english/intro.h4m", "japanese/intro.h4m",
                                          "youwin.h4m"};

namespace {

const char* const kSampleTitles[5] = {"KVN", "ORVANIC", "ENGLISH INTRO", "JAPANESE INTRO", "YOU WIN"};

// 5 x 7 glyphs, the leftmost pixel in bit 4.
struct Glyph {
    char c;
    unsigned char rows[7];
};
const Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
};

// Null means the character has no glyph, such as the space in the titles.
const unsigned char* GlyphRows(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return g.rows;
    return nullptr;
}

// Text in the luminance plane, each glyph pixel a scale x scale square.
void DrawText(unsigned char* luma, unsigned width, unsigned height, unsigned x0, unsigned y0, unsigned scale,
              const char* text, unsigned char value) {
    for (unsigned i = 0; text[i]; ++i) {
        const unsigned char* rows = GlyphRows(text[i]);
        // The position comes from i, so a character without a glyph still takes up a blank cell.
        if (!rows) continue;
        for (unsigned gy = 0; gy < 7; ++gy)
            for (unsigned gx = 0; gx < 5; ++gx)
                if (rows[gy] >> (4 - gx) & 1)
                    for (unsigned y = 0; y < scale; ++y)
                        for (unsigned x = 0; x < scale; ++x) {
                            // A cell is six glyph pixels wide, five for the glyph and one for the
                            // gap; at scale 4 the third character starts 48 pixels after x0.
                            const unsigned px = x0 + (i * 6 + gx) * scale + x, py = y0 + gy * scale + y;
                            if (px < width && py < height) luma[size_t{py} * width + px] = value;
                        }
    }
}

struct Yuv {
    unsigned char y, u, v;
};
// White, yellow, cyan, green, magenta, red, blue, black.
const Yuv kBars[8] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                      {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

}  // namespace

// Colour bars fill the top two thirds, with a moving box over them and the title and picture
// number below. The result depends only on the arguments.
std::vector<unsigned char> SampleMoviePicture(unsigned index, bool pal, unsigned number) {
    const unsigned w = 640, h = pal ? 528 : 480;
    std::vector<unsigned char> pic(size_t{w} * h / 2 * 3);
    unsigned char* luma = pic.data();
    unsigned char* u = luma + size_t{w} * h;
    unsigned char* v = u + size_t{w} * h / 4;
    const unsigned barsBottom = h * 2 / 3;
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            const Yuv c = y < barsBottom ? kBars[x * 8 / w] : Yuv{32, 128, 128};
            luma[size_t{y} * w + x] = c.y;
            // Colour is stored once for each 2 x 2 luminance pixels, taken from the upper left
            // one.
            if (!(x & 1) && !(y & 1)) {
                u[size_t{y / 2} * (w / 2) + x / 2] = c.u;
                v[size_t{y / 2} * (w / 2) + x / 2] = c.v;
            }
        }
    }
    // A 64 x 64 box with a diagonal ramp, moving 6 pixels a picture across the bars.
    const unsigned boxX = (40 + number * 6) % (w - 64), boxY = barsBottom / 2 - 32;
    for (unsigned y = 0; y < 64; ++y) {
        // The ramp runs from 60 to 60 + 126 * 3 / 2 = 249, so it fits a byte.
        for (unsigned x = 0; x < 64; ++x) luma[size_t{boxY + y} * w + boxX + x] = static_cast<unsigned char>(60 + (x + y) * 3 / 2);
    }
    // Neutral colour turns the box grey; without this the bars' colours would show through the
    // ramp.
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x) {
            u[size_t{boxY / 2 + y} * (w / 2) + boxX / 2 + x] = 128;
            v[size_t{boxY / 2 + y} * (w / 2) + boxX / 2 + x] = 128;
        }
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03u", number);
    DrawText(luma, w, h, 32, barsBottom + 24, 4, kSampleTitles[index % 5], 235);
    DrawText(luma, w, h, 32, h - 48, 4, digits, 235);
    return pic;
}

SoundData SampleMovieSound(unsigned index, size_t samples) {
    SoundData s;
    s.channels = 2;
    s.bits = 16;
    s.rate = 32000;
    // Four bytes for each sample pair: two channels of 16 bits.
    s.bytes.resize(samples * 4);
    // The pitch tells the samples apart: index 0 plays 330 Hz left and 495 Hz right, index 4 plays
    // 770 and 1155.
    const double left = 330.0 + 110.0 * (index % 5), right = left * 1.5;
    for (size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const auto l = static_cast<int16_t>(std::lround(6000.0 * std::sin(2.0 * M_PI * left * t)));
        const auto r = static_cast<int16_t>(std::lround(6000.0 * std::sin(2.0 * M_PI * right * t)));
        // Sound data is little-endian here, unlike the movie's big-endian payload; BuildMovie
        // reads values through Sample and writes its own byte order.
        WriteLE16(&s.bytes[i * 4], static_cast<uint16_t>(l));
        WriteLE16(&s.bytes[i * 4 + 2], static_cast<uint16_t>(r));
    }
    return s;
}

// Makes two seconds of picture and sound: 50 pictures for pal, 60 otherwise. *out is assigned only
// on success.
bool BuildSampleMovie(unsigned index, bool pal, std::vector<unsigned char>* out, std::string* error) {
    const unsigned rate = pal ? 25 : 30;
    const unsigned pictures = 2 * rate;
    MovieLayout layout;
    layout.width = 640;
    layout.height = pal ? 528 : 480;
    layout.intervalMicroseconds = 1000000 / rate;
    std::vector<std::vector<unsigned char>> frames;
    for (unsigned n = 0; n < pictures; ++n) frames.push_back(SampleMoviePicture(index, pal, n));
    // Uses the same rounding as BuildMovie, so the sound ends with the last picture: 60 * 33333
    // microseconds give 63999 samples, and 50 * 40000 give 64000.
    const SoundData sound = SampleMovieSound(index, size_t{pictures} * layout.intervalMicroseconds * 32000 / 1000000);
    Movie movie;
    if (!BuildMovie(layout, frames, &sound, &movie, error)) return false;
    *out = WriteMovie(movie);
    return true;
}

}  // namespace zvtools
