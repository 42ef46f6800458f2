// Fuzz target: the host movie codec on any bytes. The input's first 8 bytes are the video
// information; the rest is a series of calls, each a kind byte (I, P, B picture or audio by its
// value modulo 4), a 16-bit big-endian length and that many payload bytes. Pictures decode into
// outputs of exactly one picture's size, P and B pictures against the pictures decoded before;
// audio records decode into an output of their sample count's size (channels, count and audio
// kind from the kind byte's upper bits). `zvmovie --seeds` writes seeds in this form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "byte_order.h"
#include "vcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HOST_VCODEC_VIDEO_INFO_BYTES) return 0;
    HostVcodecSequence sequence;
    hostVcodecInitDecoder();
    const bool video = hostVcodecInitSeqObj(&sequence, data);
    const uint32_t pictureBytes = video ? hostVcodecPictureBytes(&sequence) : 0;
    // Pictures above 512 x 512 take long to set up and test nothing more.
    const bool pictures = video && uint64_t{sequence.width} * sequence.height <= 512u * 512u;
    std::vector<uint8_t> work(video ? hostVcodecBuffSize(&sequence) : 0);
    if (video) hostVcodecSetBuffer(&sequence, work.data());
    std::vector<uint8_t> older(pictures ? pictureBytes : 0, 16), newer(older.size(), 128), out(older.size());
    uint8_t state[HOST_VCODEC_AUDIO_STATE_BYTES] = {};
    size_t at = HOST_VCODEC_VIDEO_INFO_BYTES;
    while (at + 3 <= size) {
        const uint8_t kind = data[at];
        const size_t length = ReadBE16(data + at + 1);
        at += 3;
        const size_t bytes = length < size - at ? length : size - at;
        // A copy of exactly the payload's size, so that a read past it is caught.
        std::vector<uint8_t> payload(data + at, data + at + bytes);
        at += bytes;
        const uint32_t n = static_cast<uint32_t>(bytes);
        switch (kind & 3) {
        case 0:
        case 1:
        case 2: {
            if (!pictures) break;
            bool ok = false;
            if ((kind & 3) == 0) ok = hostVcodecDecodeIpic(&sequence, payload.data(), n, out.data());
            if ((kind & 3) == 1) ok = hostVcodecDecodePpic(&sequence, payload.data(), n, out.data(), newer.data());
            if ((kind & 3) == 2)
                ok = hostVcodecDecodeBpic(&sequence, payload.data(), n, out.data(), older.data(), newer.data());
            if (ok && (kind & 3) != 2) {
                older.swap(newer);
                newer.swap(out);
            }
            break;
        }
        default: {
            // Bits 2-3 the channels (0 to 3), bits 4-6 the sample count's distance from the
            // payload's (8 for equal), bit 7 the audio kind.
            const uint32_t channels = (kind >> 2) & 3;
            const int64_t fit = channels ? n / 2 / channels : n / 2;
            const int64_t wanted = fit + ((kind >> 4) & 7) - 8;
            const uint32_t samples = wanted > 0 ? static_cast<uint32_t>(wanted) : 0;
            std::vector<uint8_t> sound(size_t{samples} * (channels ? channels : 1) * 2);
            hostVcodecAudioDecode(payload.data(), n, sound.data(), static_cast<uint32_t>(sound.size()), channels,
                                  kind >> 7, samples, state);
            break;
        }
        }
    }
    return 0;
}
