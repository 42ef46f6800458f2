// Writes vertex memory images as scene files carry them for primitive buffers: a table of 12-byte
// descriptors (array offset, attribute, descriptor type, component count, component type,
// fraction bits, stride, two reserved bytes; big-endian), the vertex data, and the list
// (primitive opcode, 16-bit vertex count, then per vertex one index or the direct values of each
// attribute). Used by tests and by the zvmemimage tool, which writes the seed inputs of the
// memory-image fuzz target.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zvtools {

inline constexpr int kMemImageDescriptorBytes = 12;
inline constexpr uint8_t kMemImageBuiltIn = 0xFF;  // fraction byte of an array from a built-in table

struct MemImageDescriptor {
    uint32_t offset;
    uint8_t attribute;
    uint8_t type;
    uint8_t count;
    uint8_t componentType;
    uint8_t frac;
    uint8_t stride;
};

class MemImage {
public:
    // A descriptor; `reserved` is its last two bytes (a skin image's vertex or normal count).
    void Describe(const MemImageDescriptor& d, uint16_t reserved = 0);
    // Appends values to the vertex data (floats and 16-bit words big-endian) and returns the
    // offset they start at.
    uint32_t AddFloats(std::initializer_list<float> values);
    uint32_t AddBytes(std::initializer_list<uint8_t> values);
    uint32_t AddS16(std::initializer_list<int16_t> values);
    // The list: a draw, then its vertices' bytes.
    void Draw(uint8_t opcode, uint16_t count);
    void Index8(uint8_t index);
    void Index16(uint16_t index);
    void ListFloats(std::initializer_list<float> values);
    void ListBytes(std::initializer_list<uint8_t> values);

    const std::vector<uint8_t>& descriptors() const { return descriptors_; }
    const std::vector<uint8_t>& data() const { return data_; }
    const std::vector<uint8_t>& list() const { return list_; }
    std::vector<uint8_t>& descriptors() { return descriptors_; }
    std::vector<uint8_t>& data() { return data_; }
    std::vector<uint8_t>& list() { return list_; }
    // The list padded with no-operations to a multiple of 32 bytes, as a scene file stores it.
    std::vector<uint8_t> PaddedList() const;

private:
    std::vector<uint8_t> descriptors_, data_, list_;
};

// One influence record of a matrix-indexed skin image: the count (1 to 3), three palette indices
// and the first two weights (value / 65536; the third weight is what they leave of 1).
struct SkinInfluence {
    uint8_t count;
    uint8_t index[3];
    uint16_t w1, w2;
};

// A matrix-indexed skin image: descriptor 0 (a matrix index that is never sent), 1 the positions
// (three components of `positionType` with `positionFrac` fraction bits in 6-byte entries, the
// vertex count in its reserved bytes), 2 the normals when there are any (8-bit indices into the
// built-in normal table, the normal count in its reserved bytes), 3 colour 0 when there are
// colours (an array of red, green, blue, alpha words). The vertex data holds the position and
// normal influences, the positions, the normal indices and the colours, in that order; the list
// draws `indices`, each standing for its position, its normal and its colour. Indices are 16-bit
// above 255 vertices.
struct SkinImage {
    std::vector<SkinInfluence> positionInfluences;  // one a vertex
    std::vector<SkinInfluence> normalInfluences;    // one a normal
    std::vector<int16_t> positions;                 // x, y, z a vertex
    uint8_t positionType = 3;                       // signed 16-bit
    uint8_t positionFrac = 0;
    std::vector<uint8_t> normalIndices;             // one a normal
    std::vector<uint32_t> colours;                  // 0xRRGGBBAA, one a vertex, or none
    uint8_t primitive = 0x90;                       // triangles
    std::vector<uint16_t> indices;

    MemImage Build() const;
};

// The fuzz target's input for a skin image: as FuzzInput, with the top bit of the table size set.
std::vector<uint8_t> SkinFuzzInput(const MemImage& image);

// Sample skin images: positions alone, positions with normals and colours, 16-bit indices.
std::vector<std::pair<std::string, MemImage>> SampleSkinImages();

// The fuzz target's input for an image: four big-endian 16-bit sizes (descriptor table, vertex
// data, list, and the count given to UnlockIndexBuffer), then the descriptor table, the vertex
// data and the list.
std::vector<uint8_t> FuzzInput(const MemImage& image);

// Sample images in the primitive-buffer layouts: positions and colours by 8-bit and 16-bit
// index, the built-in normal and grey tables, a strip with direct colours, lines with 16-bit
// positions and fraction bits, texture coordinates, the normal triple by three indices.
std::vector<std::pair<std::string, MemImage>> SampleMemImages();

}  // namespace zvtools
