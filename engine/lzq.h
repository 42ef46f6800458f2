// lzq, the block compression of compressed scene files. A block is a sequence of tokens:
//   t = 1..15: t literal bytes follow;
//   t = 0: a long literal run of 15 + 255 x z + b bytes, where z zero bytes and then the non-zero
//          byte b follow the token, then the literals;
//   t >= 16: a match: length t & 15, or when that is 0, 15 + 255 x z + b read as above; then one
//          byte d; the bytes are copied forward, one at a time, from (t >> 4) + 16 x d bytes back
//          in the output, so an overlapping match repeats its pattern.
// Blocks are independent: a match never reaches into an earlier block.
#pragma once

// Bytes a block unpacks to: every block of a stream but the last unpacks to exactly this.
constexpr unsigned int LZQ_BLOCK_SIZE = 4096;
// The most packed bytes a block of LZQ_BLOCK_SIZE takes from the encoder: one literal run of the
// whole block costs its bytes, the token, one zero byte per 255 and the closing length byte; a
// match never costs more than the literals it replaces and the run it splits.
constexpr unsigned int LZQ_MAX_PACKED_SIZE = LZQ_BLOCK_SIZE + LZQ_BLOCK_SIZE / 255 + 3;

// Unpacks exactly unpackedSize bytes into dst from at most packedSize bytes of src. False when
// the source runs out first, a literal run or a match would end past unpackedSize, or a match
// reaches back before the first byte produced; dst then holds what was produced up to the fault.
// Bytes of src after the last token are not read.
bool lzq_decompress(const unsigned char* src, unsigned int packedSize, unsigned char* dst, unsigned int unpackedSize);
