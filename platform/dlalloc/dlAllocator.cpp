// Boundary-tag allocator over the installed region (see dlAllocator.h).
//
// Chunk layout at region offset c (all words 32-bit):
//   c + 0   size of the previous chunk, valid only while that chunk is free
//   c + 4   size of this chunk | kPrevInuse | kFastFree
//   c + 8   user bytes; while free: offset of the next chunk in its list
//   c + 12  while free: offset of the previous chunk in its list
//   c + size  the next chunk; while this chunk is free its first word repeats the size
// A chunk is in use when the next chunk's kPrevInuse bit is set. Chunks in the fast lists keep
// that bit set (they are not merged) and carry kFastFree in their own size word.
//
// List links are offsets from the region start. The list heads live in the state, not in the
// region; bin i is named by the reserved offset kBin + 8 * i, above every chunk offset, so that a
// link word of a chunk or of a head lies at its offset plus one of two biases.
//
// Under AddressSanitizer the engine's code is not instrumented: it reads and writes its own words
// inside memory it keeps poisoned for everyone else (see dlAllocator.h).
#include "dlAllocator.h"

#include <cstdio>
#include <cstdlib>

#if DL_POISONING
#include <sanitizer/asan_interface.h>
#define DL_UNCHECKED __attribute__((no_sanitize_address))
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define DL_UNCHECKED
#endif

#if !defined(NDEBUG) || defined(DL_DEBUG)
#define DL_CHECKS 1
#else
#define DL_CHECKS 0
#endif

dlMallocState* pAv_ = nullptr;
char* g_StartOfMemory = nullptr;
char* g_EndOfMemory = nullptr;
uint32_t g_SizeOfMemory = 0;
char** g_pSBrkPointer = nullptr;

namespace {

constexpr uint32_t kPrevInuse = 1;
constexpr uint32_t kFastFree = 2;
constexpr uint32_t kSizeBits = 7;
constexpr uint32_t kHaveFastChunks = 1;

constexpr uint32_t kNull = 0xFFFFFFFFu;
constexpr uint32_t kBin = 0xFFFFFC00u;
constexpr uint32_t BinAt(uint32_t i) { return kBin + 8 * i; }
constexpr uint32_t kUnsorted = BinAt(1);
static_assert(BinAt(DL_NBINS - 1) + 4 < kNull, "list heads must not meet the null offset");

constexpr uint32_t kMinLargeSize = 512;
constexpr uint32_t kMaxFastRequest = 64;
constexpr uint32_t kConsolidationThreshold = 65536;
constexpr uint32_t kTrimThreshold = 131072;
constexpr uint32_t kPageSize = 4096;
constexpr uint32_t kTopPad = 0;
constexpr uint32_t kMaxRequest = 0x7FFF0000u;

#define DL_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define DL_INLINE inline __attribute__((always_inline)) DL_UNCHECKED
#define DL_NOINLINE __attribute__((noinline)) DL_UNCHECKED

inline uint32_t FastIndex(uint32_t size) { return (size >> 3) - 2; }
inline uint32_t SmallIndex(uint32_t size) { return size >> 3; }
// Large bins grow wider with the size: 32 bins 64 bytes wide from 512, 16 of 512 bytes, 8 of
// 4 KiB, 4 of 32 KiB, 2 of 256 KiB, then one up to 2 MiB and one for everything above.
inline uint32_t LargeIndex(uint32_t size) {
    if (size < 2560) return 56 + (size >> 6);
    if (size < 10752) return 96 + ((size - 2560) >> 9);
    if (size < 43520) return 112 + ((size - 10752) >> 12);
    if (size < 174592) return 120 + ((size - 43520) >> 15);
    if (size < 698880) return 124 + ((size - 174592) >> 18);
    return size < (1u << 21) ? 126 : 127;
}
inline uint32_t BinIndex(uint32_t size) { return size < kMinLargeSize ? SmallIndex(size) : LargeIndex(size); }

[[noreturn]] void Corrupt(const char* what, const void* where) {
    std::fprintf(stderr, "heap: %s (block %p)\n", what, where);
    std::abort();
}

// View of the installed region for the length of one call: two pointers, so that it travels in
// registers between the parts of a call.
struct Region {
    char* base;
    dlMallocState* av;

    // The word `k` bytes into the chunk at offset c (added at full width: offsets never wrap).
    DL_UNCHECKED uint32_t& W(uint32_t c, uintptr_t k = 0) const { return *reinterpret_cast<uint32_t*>(base + c + k); }
    // Link words (0 forward, 1 back) of a chunk or a list head, chosen without a branch.
    DL_UNCHECKED uint32_t& Link(uint32_t n, uint32_t which) const {
        uintptr_t chunkLinks = reinterpret_cast<uintptr_t>(base) + 8;
        uintptr_t binLinks = reinterpret_cast<uintptr_t>(av->bins) - kBin;
        uintptr_t bias = n >= kBin ? binLinks : chunkLinks;
        return *reinterpret_cast<uint32_t*>(bias + n + 4 * which);
    }
    DL_UNCHECKED uint32_t& Fd(uint32_t n) const { return Link(n, 0); }
    DL_UNCHECKED uint32_t& Bk(uint32_t n) const { return Link(n, 1); }
    // Links of what is known to be a chunk, and of the head of bin i.
    DL_UNCHECKED uint32_t& ChunkFd(uint32_t c) const { return W(c, 8); }
    DL_UNCHECKED uint32_t& ChunkBk(uint32_t c) const { return W(c, 12); }
    DL_UNCHECKED uint32_t& BinFd(uint32_t i) const { return av->bins[2 * i]; }
    DL_UNCHECKED uint32_t& BinBk(uint32_t i) const { return av->bins[2 * i + 1]; }

    DL_UNCHECKED uint32_t Size(uint32_t c) const { return W(c, 4) & ~kSizeBits; }
    DL_UNCHECKED bool PrevInuse(uint32_t c) const { return W(c, 4) & kPrevInuse; }
    DL_UNCHECKED bool InuseAt(uint32_t c, uint32_t size) const { return W(c, uintptr_t{size} + 4) & kPrevInuse; }
    DL_UNCHECKED void SetInuseAt(uint32_t c, uint32_t size) const { W(c, uintptr_t{size} + 4) |= kPrevInuse; }
    DL_UNCHECKED void SetHead(uint32_t c, uint32_t head) const { W(c, 4) = head; }
    DL_UNCHECKED void SetHeadSize(uint32_t c, uint32_t size) const { W(c, 4) = (W(c, 4) & kSizeBits) | size; }
    DL_UNCHECKED void SetFoot(uint32_t c, uint32_t size) const { W(c, size) = size; }
    DL_UNCHECKED void* Mem(uint32_t c) const { return base + c + 8; }
    DL_UNCHECKED uint32_t ChunkOf(const void* mem) const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mem) - reinterpret_cast<uintptr_t>(base) - 8);
    }
    DL_UNCHECKED uint32_t TopSize() const { return av->top == kNull ? 0 : Size(av->top); }
    DL_UNCHECKED uint32_t BreakOffset() const { return static_cast<uint32_t>(*g_pSBrkPointer - base); }

    DL_UNCHECKED void Unlink(uint32_t c) const {
        uint32_t f = ChunkFd(c), b = ChunkBk(c);
        Bk(f) = b;
        Fd(b) = f;
    }
    DL_UNCHECKED void PushUnsorted(uint32_t c) const {
        uint32_t first = BinFd(1);
        ChunkBk(c) = kUnsorted;
        ChunkFd(c) = first;
        BinFd(1) = c;
        Bk(first) = c;
    }
    // A remainder split off for an allocation becomes the only chunk of the (empty) unsorted list.
    DL_UNCHECKED void SetSoleUnsorted(uint32_t c) const {
        BinFd(1) = BinBk(1) = c;
        ChunkFd(c) = ChunkBk(c) = kUnsorted;
    }
    DL_UNCHECKED void MarkBin(uint32_t idx) const { av->binmap[idx >> 5] |= 1u << (idx & 31); }
    DL_UNCHECKED bool HaveFastChunks() const { return av->flags & kHaveFastChunks; }

    // Chunk size for a request; false when the request is too large to ever be satisfied.
    DL_UNCHECKED bool RequestToSize(size_t bytes, uint32_t* nb) const {
        if (bytes >= kMaxRequest) return false;
        uint32_t size = (static_cast<uint32_t>(bytes) + 4 + av->alignMask) & ~av->alignMask;
        *nb = size < av->minSize ? av->minSize : size;
        return true;
    }

    DL_UNCHECKED void Init() const;
    DL_INLINE void* Malloc(uint32_t nb) const;
    DL_UNCHECKED void* MallocBytes(size_t bytes) const {
        uint32_t nb;
        return RequestToSize(bytes, &nb) ? Malloc(nb) : nullptr;
    }
    DL_UNCHECKED void* MallocFromBins(uint32_t nb) const;
    DL_INLINE void Free(uint32_t p) const;
    DL_UNCHECKED void FreeMerged(uint32_t p, uint32_t size) const;
    DL_UNCHECKED void* Split(uint32_t victim, uint32_t size, uint32_t nb, bool remember) const;
    DL_UNCHECKED void* FromTop(uint32_t nb) const;
    DL_UNCHECKED void* SysMalloc(uint32_t nb) const;
    DL_UNCHECKED void SysTrim(uint32_t pad) const;
    DL_UNCHECKED void Consolidate() const;
    DL_INLINE uint32_t MergeFreed(uint32_t p, uint32_t size) const;
    DL_UNCHECKED void CheckFree(const void* mem, uint32_t p) const;
};

// The slow paths, entered with the region by value so that the fast paths keep it in registers.
DL_NOINLINE void InitState(Region r) { r.Init(); }
DL_NOINLINE void* MallocFromBins(Region r, uint32_t nb) { return r.MallocFromBins(nb); }
DL_NOINLINE void FreeMerged(Region r, uint32_t p, uint32_t size) { r.FreeMerged(p, size); }

// The installed region, set up on its first call.
DL_INLINE Region Installed() {
    Region r{g_StartOfMemory, pAv_};
    if (DL_UNLIKELY(r.av->maxFast == 0)) InitState(r);
    return r;
}

void Region::Init() const {
    uint32_t a = av->alignment;
    if (a != 8 && a != 16 && a != 32) a = DL_DEFAULT_ALIGNMENT;
    av->alignment = a;
    av->alignMask = a - 1;
    av->minSize = a < 16 ? 16 : a;
    for (uint32_t i = 0; i < DL_NBINS; ++i) BinFd(i) = BinBk(i) = BinAt(i);
    for (uint32_t& f : av->fastbins) f = kNull;
    for (uint32_t& m : av->binmap) m = 0;
    av->flags = 0;
    av->top = kNull;
    av->lastRemainder = kNull;
    av->trimThreshold = kTrimThreshold;
    av->topPad = kTopPad;
    av->pageSize = kPageSize;
    av->maxMappedChunks = 0;
    av->frontCorrection = 0;
    av->sbrkedMem = av->maxSbrkedMem = av->maxTotalMem = 0;
    uint32_t fast;
    RequestToSize(kMaxFastRequest, &fast);
    av->maxFast = fast;
}

// Hands out the low `nb` bytes of a free chunk already taken off its list; a remainder too small
// to be a chunk stays with the allocation.
inline void* Region::Split(uint32_t victim, uint32_t size, uint32_t nb, bool remember) const {
    uint32_t rest = size - nb;
    if (rest < av->minSize) {
        SetInuseAt(victim, size);
        return Mem(victim);
    }
    uint32_t r = victim + nb;
    SetSoleUnsorted(r);
    if (remember) av->lastRemainder = r;
    SetHead(victim, nb | kPrevInuse);
    SetHead(r, rest | kPrevInuse);
    SetFoot(r, rest);
    return Mem(victim);
}

inline void* Region::FromTop(uint32_t nb) const {
    uint32_t t = av->top;
    uint32_t size = Size(t);
    uint32_t r = t + nb;
    av->top = r;
    SetHead(r, (size - nb) | kPrevInuse);
    SetHead(t, nb | kPrevInuse);
    return Mem(t);
}

// The two exact fits that need no sorting: a fast list, or a small bin of the request's size.
void* Region::Malloc(uint32_t nb) const {
    if (nb <= av->maxFast) {
        uint32_t& head = av->fastbins[FastIndex(nb)];
        uint32_t v = head;
        if (v != kNull) {
            head = ChunkFd(v);
            W(v, 4) &= ~kFastFree;
            return Mem(v);
        }
    }
    if (nb < kMinLargeSize) {
        uint32_t idx = SmallIndex(nb);
        uint32_t v = BinBk(idx);
        if (v != BinAt(idx)) {
            uint32_t b = ChunkBk(v);
            SetInuseAt(v, nb);
            BinBk(idx) = b;
            Fd(b) = BinAt(idx);
            return Mem(v);
        }
    }
    return ::MallocFromBins(*this, nb);
}

void* Region::MallocFromBins(uint32_t nb) const {
    uint32_t idx;
    if (nb < kMinLargeSize) {
        idx = SmallIndex(nb);
    } else {
        idx = LargeIndex(nb);
        if (HaveFastChunks()) Consolidate();
    }

    for (;;) {
        // Sort the unsorted chunks into bins, taking an exact fit or the last remainder on the way.
        uint32_t v;
        while ((v = BinBk(1)) != kUnsorted) {
            uint32_t b = ChunkBk(v);
            uint32_t size = Size(v);
            if (nb < kMinLargeSize && b == kUnsorted && v == av->lastRemainder && size > nb + av->minSize) {
                return Split(v, size, nb, true);
            }
            BinBk(1) = b;
            Fd(b) = kUnsorted;
            if (size == nb) {
                SetInuseAt(v, size);
                return Mem(v);
            }
            uint32_t vi, bck, fwd;
            if (size < kMinLargeSize) {
                vi = SmallIndex(size);
                bck = BinAt(vi);
                fwd = BinFd(vi);
            } else {
                // Large bins are kept in decreasing size order from their first chunk.
                vi = LargeIndex(size);
                bck = BinAt(vi);
                fwd = BinFd(vi);
                if (fwd != bck) {
                    if (size < Size(BinBk(vi))) {
                        fwd = bck;
                        bck = BinBk(vi);
                    } else {
                        while (size < Size(fwd)) fwd = ChunkFd(fwd);
                        bck = ChunkBk(fwd);
                    }
                }
            }
            MarkBin(vi);
            ChunkBk(v) = bck;
            ChunkFd(v) = fwd;
            Bk(fwd) = v;
            Fd(bck) = v;
        }

        // Best fit in the request's own large bin: the smallest chunk that is large enough.
        if (nb >= kMinLargeSize) {
            uint32_t first = BinFd(idx);
            if (first != BinAt(idx) && Size(first) >= nb) {
                uint32_t c = BinBk(idx);
                uint32_t size;
                while ((size = Size(c)) < nb) c = ChunkBk(c);
                Unlink(c);
                return Split(c, size, nb, false);
            }
        }

        // The next non-empty bin above: any chunk in it is large enough.
        for (uint32_t i = idx + 1; i < DL_NBINS;) {
            uint32_t block = i >> 5;
            uint32_t map = av->binmap[block] & (~0u << (i & 31));
            while (map == 0) {
                if (++block >= DL_BINMAPSIZE) break;
                map = av->binmap[block];
            }
            if (map == 0) break;
            i = (block << 5) + static_cast<uint32_t>(__builtin_ctz(map));
            uint32_t c = BinBk(i);
            if (c == BinAt(i)) {
                // The bit outlived the bin's last chunk.
                av->binmap[block] &= ~(1u << (i & 31));
                ++i;
                continue;
            }
            uint32_t size = Size(c);
            Unlink(c);
            return Split(c, size, nb, nb < kMinLargeSize);
        }

        if (av->top != kNull && Size(av->top) >= nb + av->minSize) return FromTop(nb);
        if (HaveFastChunks()) {
            Consolidate();
            idx = BinIndex(nb);
            continue;
        }
        return SysMalloc(nb);
    }
}

// Grows the top chunk through the break by whole pages so that it can give `nb` bytes.
void* Region::SysMalloc(uint32_t nb) const {
    uint32_t brk = BreakOffset();
    uint32_t correction = 0;
    uint64_t need;
    if (av->top == kNull) {
        auto mem = reinterpret_cast<uintptr_t>(base + brk + 8);
        correction = static_cast<uint32_t>((av->alignment - (mem & av->alignMask)) & av->alignMask);
        need = uint64_t{correction} + nb + av->minSize + av->topPad;
    } else {
        need = uint64_t{nb} + av->minSize + av->topPad - Size(av->top);
    }
    need = (need + av->pageSize - 1) & ~uint64_t{av->pageSize - 1};
    if (need > DL_MAX_REGION - uint64_t{brk}) return nullptr;
    if (fake_sbrk(static_cast<int32_t>(need)) == reinterpret_cast<void*>(-1)) return nullptr;

    auto grown = static_cast<uint32_t>(need);
    ASAN_POISON_MEMORY_REGION(base + brk, grown);  // a new top chunk (and its tags)
    if (av->top == kNull) {
        av->frontCorrection = correction;
        av->top = brk + correction;
        SetHead(av->top, (grown - correction) | kPrevInuse);
    } else {
        SetHead(av->top, (Size(av->top) + grown) | kPrevInuse);
    }
    av->sbrkedMem += grown;
    if (av->sbrkedMem > av->maxSbrkedMem) av->maxSbrkedMem = av->sbrkedMem;
    if (av->sbrkedMem > av->maxTotalMem) av->maxTotalMem = av->sbrkedMem;
    return FromTop(nb);
}

// Gives whole pages at the top of the region back through the break, keeping `pad` bytes and a
// minimal top chunk.
void Region::SysTrim(uint32_t pad) const {
    uint32_t size = Size(av->top);
    if (size <= pad + av->minSize) return;
    uint32_t page = av->pageSize;
    uint32_t extra = ((size - pad - av->minSize + page - 1) / page - 1) * page;
    if (extra == 0) return;
    if (fake_sbrk(0) != base + av->top + size) return;
    if (fake_sbrk(-static_cast<int32_t>(extra)) == reinterpret_cast<void*>(-1)) return;
    av->sbrkedMem -= extra;
    SetHead(av->top, (size - extra) | kPrevInuse);
}

// Merges a chunk leaving use (or a fast list) with its free neighbours and puts the result on
// the unsorted list, or into the top chunk when it borders it. Returns the merged size.
uint32_t Region::MergeFreed(uint32_t p, uint32_t size) const {
    uint32_t next = p + size;
    uint32_t nextSize = Size(next);
    if (!PrevInuse(p)) {
        uint32_t prevSize = W(p);
        size += prevSize;
        p -= prevSize;
        Unlink(p);
    }
    if (next != av->top) {
        bool nextInuse = InuseAt(next, nextSize);
        W(next, 4) &= ~kPrevInuse;
        if (!nextInuse) {
            Unlink(next);
            size += nextSize;
        }
        PushUnsorted(p);
        SetHead(p, size | kPrevInuse);
        SetFoot(p, size);
    } else {
        size += nextSize;
        SetHead(p, size | kPrevInuse);
        av->top = p;
    }
    return size;
}

void Region::Consolidate() const {
    av->flags &= ~kHaveFastChunks;
    // Lists above the largest fast chunk's are always empty.
    for (uint32_t i = 0, last = FastIndex(av->maxFast); i <= last; ++i) {
        uint32_t p = av->fastbins[i];
        av->fastbins[i] = kNull;
        while (p != kNull) {
            uint32_t next = ChunkFd(p);
            MergeFreed(p, Size(p));
            p = next;
        }
    }
}

void Region::CheckFree(const void* mem, uint32_t p) const {
    auto addr = reinterpret_cast<uintptr_t>(mem);
    auto lo = reinterpret_cast<uintptr_t>(base);
    if (av->top == kNull || addr < lo + 8 || addr - lo - 8 < av->frontCorrection || p >= BreakOffset() ||
        (addr & av->alignMask) != 0)
        Corrupt("free of a block that this heap did not hand out", mem);
    if (p >= av->top) Corrupt("double free (the block lies in the top chunk)", mem);
    uint32_t head = W(p, 4);
    uint32_t size = head & ~kSizeBits;
    if (size < av->minSize || (size & av->alignMask) != 0 || size > av->top - p)
        Corrupt("free of a block with a damaged header", mem);
    if ((head & kFastFree) || !InuseAt(p, size)) Corrupt("double free", mem);
}

void Region::Free(uint32_t p) const {
    uint32_t size = Size(p);
    if (size <= av->maxFast) {
        W(p, 4) |= kFastFree;
        uint32_t& head = av->fastbins[FastIndex(size)];
        ChunkFd(p) = head;
        head = p;
        av->flags |= kHaveFastChunks;
        return;
    }
    ::FreeMerged(*this, p, size);
}

void Region::FreeMerged(uint32_t p, uint32_t size) const {
    // A large free chunk is worth merging the fast chunks around it, and a large top is trimmed.
    if (MergeFreed(p, size) >= kConsolidationThreshold) {
        if (HaveFastChunks()) Consolidate();
        if (Size(av->top) >= av->trimThreshold) SysTrim(av->topPad);
    }
}

}  // namespace

DL_UNCHECKED void* fake_sbrk(int32_t increment) {
    char* old = *g_pSBrkPointer;
    auto start = reinterpret_cast<uintptr_t>(g_StartOfMemory);
    auto end = reinterpret_cast<uintptr_t>(g_EndOfMemory);
    auto cur = reinterpret_cast<uintptr_t>(old);
    uintptr_t next = cur + static_cast<uintptr_t>(static_cast<intptr_t>(increment));
    if (increment < 0 ? next > cur || next < start : next < cur || next >= end) return reinterpret_cast<void*>(-1);
    *g_pSBrkPointer = g_StartOfMemory + (next - start);
    return old;
}

namespace {
// The requested bytes of a block handed out; the rest of its chunk stays poisoned.
DL_UNCHECKED void* HandOut(void* mem, size_t bytes) {
    if (mem) ASAN_UNPOISON_MEMORY_REGION(mem, bytes);
    return mem;
}
}  // namespace

DL_UNCHECKED void* dlmalloc(size_t bytes) { return HandOut(Installed().MallocBytes(bytes), bytes); }

DL_UNCHECKED void dlfree(void* mem) {
    if (!mem) return;
    Region r = Installed();
    uint32_t p = r.ChunkOf(mem);
    if (DL_CHECKS) r.CheckFree(mem, p);
    // A block's bytes end with the next chunk's first word.
    ASAN_POISON_MEMORY_REGION(mem, r.Size(p) - 4);
    r.Free(p);
}

DL_UNCHECKED void* dlmemalign(size_t alignment, size_t bytes) {
    Region r = Installed();
    dlMallocState* av = r.av;
    if (alignment <= av->alignment) return HandOut(r.MallocBytes(bytes), bytes);
    if (alignment > (size_t{1} << 30)) return nullptr;
    if ((alignment & (alignment - 1)) != 0) {
        size_t a = size_t{av->alignment} * 2;
        while (a < alignment) a <<= 1;
        alignment = a;
    }
    uint32_t nb;
    if (!r.RequestToSize(bytes, &nb)) return nullptr;
    if (uint64_t{nb} + alignment + av->minSize >= kMaxRequest) return nullptr;
    char* m = static_cast<char*>(r.MallocBytes(nb + alignment + av->minSize));
    if (!m) return nullptr;
    uint32_t p = r.ChunkOf(m);
    auto addr = reinterpret_cast<uintptr_t>(m);
    if (addr % alignment != 0) {
        // Free a leading chunk so that the chunk behind it starts on the alignment.
        uintptr_t aligned = (addr + alignment - 1) & ~(uintptr_t{alignment} - 1);
        uint32_t q = p + static_cast<uint32_t>(aligned - addr);
        if (q - p < av->minSize) q += static_cast<uint32_t>(alignment);
        uint32_t lead = q - p;
        uint32_t size = r.Size(p) - lead;
        r.SetHead(q, size | kPrevInuse);
        r.SetInuseAt(q, size);
        r.SetHeadSize(p, lead);
        r.Free(p);
        p = q;
    }
    uint32_t size = r.Size(p);
    if (size > nb + av->minSize) {
        uint32_t rest = p + nb;
        r.SetHead(rest, (size - nb) | kPrevInuse);
        r.SetHeadSize(p, nb);
        r.Free(rest);
    }
    return HandOut(r.Mem(p), bytes);
}

DL_UNCHECKED dlMallinfo dlmallinfo() {
    Region r = Installed();
    const dlMallocState* av = r.av;
    dlMallinfo mi{};
    uint32_t avail = r.TopSize();
    uint32_t blocks = av->top == kNull ? 0 : 1;
    uint32_t fastBlocks = 0, fastAvail = 0;
    for (uint32_t p : av->fastbins) {
        for (; p != kNull; p = r.W(p, 8)) {
            ++fastBlocks;
            fastAvail += r.Size(p);
        }
    }
    for (uint32_t i = 1; i < DL_NBINS; ++i) {
        uint32_t bin = BinAt(i);
        for (uint32_t p = r.Bk(bin); p != bin; p = r.Bk(p)) {
            ++blocks;
            avail += r.Size(p);
        }
    }
    mi.arena = av->sbrkedMem;
    mi.ordblks = blocks;
    mi.smblks = fastBlocks;
    mi.usmblks = av->maxTotalMem;
    mi.fsmblks = fastAvail;
    mi.uordblks = av->sbrkedMem - av->frontCorrection - avail - fastAvail;
    mi.fordblks = mi.arena - mi.uordblks;
    mi.keepcost = r.TopSize();
    return mi;
}

DL_UNCHECKED bool dlCheckHeap(dlHeapReport* out) {
    Region r = Installed();
    const dlMallocState* av = r.av;
    dlHeapReport rep{};
    auto fail = [&](const char* what, uint32_t off) {
        rep.problem = what;
        rep.offset = off;
        if (out) *out = rep;
        return false;
    };
    rep.breakOffset = r.BreakOffset();
    rep.topOffset = av->top;
    if (rep.breakOffset >= g_SizeOfMemory) return fail("break at or past the region end", rep.breakOffset);
    if (av->top == kNull) {
        for (uint32_t i = 1; i < DL_NBINS; ++i)
            if (r.BinFd(i) != BinAt(i)) return fail("chunks listed before the heap grew", 0);
        for (uint32_t p : av->fastbins)
            if (p != kNull) return fail("chunks listed before the heap grew", 0);
        if (rep.breakOffset != 0 || av->sbrkedMem != 0) return fail("break moved before the heap grew", 0);
        if (out) *out = rep;
        return true;
    }
    if (av->sbrkedMem != rep.breakOffset) return fail("break and grown bytes disagree", rep.breakOffset);

    // Chunks in address order, first chunk to top.
    uint32_t walkedFree = 0, walkedFast = 0;
    bool prevFree = false;
    uint32_t c = av->frontCorrection;
    while (c < av->top) {
        uint32_t head = r.W(c, 4);
        uint32_t size = head & ~kSizeBits;
        if (size < av->minSize || (size & av->alignMask) != 0 || size > av->top - c)
            return fail("chunk size out of range", c);
        if ((reinterpret_cast<uintptr_t>(r.Mem(c)) & av->alignMask) != 0) return fail("misaligned chunk", c);
        if (bool(head & kPrevInuse) == prevFree) return fail("previous-in-use bit wrong", c);
        bool free = !r.InuseAt(c, size);
        if (head & kFastFree) {
            if (free) return fail("fast chunk not marked in use", c);
            if (size > av->maxFast) return fail("fast chunk too large", c);
            ++walkedFast;
            rep.fastChunks++;
            rep.fastBytes += size;
        } else if (free) {
            if (prevFree) return fail("two free chunks side by side", c);
            if (r.W(c, size) != size) return fail("footer differs from size", c);
            ++walkedFree;
            rep.freeChunks++;
            rep.freeBytes += size;
        } else {
            rep.inUseChunks++;
            rep.inUseBytes += size;
        }
        prevFree = free;
        c += size;
    }
    if (c != av->top) return fail("chunks overrun the top chunk", c);
    uint32_t topSize = r.Size(av->top);
    rep.topSize = topSize;
    if (!r.PrevInuse(av->top) || prevFree) return fail("free chunk below the top chunk", av->top);
    if (topSize < av->minSize || av->top + topSize != rep.breakOffset) return fail("top chunk does not end at the break", av->top);

    // Every listed chunk is free, linked both ways and in the bin of its size.
    uint32_t listed = 0;
    for (uint32_t i = 1; i < DL_NBINS; ++i) {
        uint32_t bin = BinAt(i);
        uint32_t prev = bin;
        uint32_t prevSize = 0xFFFFFFFFu;
        uint32_t steps = 0;
        for (uint32_t p = r.Fd(bin); p != bin; prev = p, p = r.Fd(p)) {
            if (p >= av->top || p < av->frontCorrection) return fail("list link outside the heap", p);
            if (r.Bk(p) != prev) return fail("list links disagree", p);
            if (++steps > walkedFree) return fail("list longer than the free chunks", p);
            uint32_t size = r.Size(p);
            if (r.InuseAt(p, size) || (r.W(p, 4) & kFastFree)) return fail("listed chunk is not free", p);
            if (i != 1) {
                if (BinIndex(size) != i) return fail("chunk in the wrong bin", p);
                if (size > prevSize) return fail("large bin out of order", p);
                if (!(av->binmap[i >> 5] & (1u << (i & 31)))) return fail("binmap misses a bin", p);
            }
            prevSize = size;
        }
        if (r.Bk(bin) != prev) return fail("bin's last link wrong", i);
        listed += steps;
    }
    if (listed != walkedFree) return fail("free chunk missing from the lists", 0);
    uint32_t fastListed = 0;
    for (uint32_t i = 0; i < DL_NFASTBINS; ++i) {
        for (uint32_t p = av->fastbins[i]; p != kNull; p = r.W(p, 8)) {
            if (p >= av->top || p < av->frontCorrection) return fail("fast link outside the heap", p);
            if (++fastListed > walkedFast) return fail("fast list longer than the fast chunks", p);
            if (!(r.W(p, 4) & kFastFree) || FastIndex(r.Size(p)) != i) return fail("wrong chunk in fast list", p);
        }
    }
    if (fastListed != walkedFast) return fail("fast chunk missing from the fast lists", 0);
    if (fastListed && !r.HaveFastChunks()) return fail("fast chunks not flagged", 0);
    if (out) *out = rep;
    return true;
}
