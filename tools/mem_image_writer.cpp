// Vertex memory images for tests and fuzz seeds.
#include "mem_image_writer.h"

#include "byte_order.h"
#include "gx.h"

namespace zvtools {

namespace {
// Builds big-endian vertex images from three growing byte arrays: descriptors, array data and a
// display list. The Add methods return the offset where their values begin, which Describe then
// needs, so data is added before it is described. Draw opens a primitive, and the index and byte
// methods must follow with its vertices. SkinImage::Build puts influence tables in front of the
// arrays, and the two fuzz functions flatten an image into one byte string behind a short header.
void PutBE16(std::vector<uint8_t>& to, uint16_t v) {
    uint8_t b[2];
    WriteBE16(b, v);
    to.insert(to.end(), b, b + 2);
}
void PutFloats(std::vector<uint8_t>& to, std::initializer_list<float> values) {
    for (float f : values) {
        uint8_t b[4];
        WriteBEFloat(b, f);
        to.insert(to.end(), b, b + 4);
    }
}
}  // namespace

void MemImage::Describe(const MemImageDescriptor& d, uint16_t reserved) {
    uint8_t b[kMemImageDescriptorBytes] = {};
    WriteBE32(b, d.offset);
    // The layout is a 32-bit offset, six single bytes and the 16-bit reserved value at byte 10.
    // SkinImage::Build uses that last value for its counts.
    b[4] = d.attribute, b[5] = d.type, b[6] = d.count, b[7] = d.componentType, b[8] = d.frac, b[9] = d.stride;
    WriteBE16(b + 10, reserved);
    descriptors_.insert(descriptors_.end(), b, b + kMemImageDescriptorBytes);
}

uint32_t MemImage::AddFloats(std::initializer_list<float> values) {
    // Taken before appending, so it is where the new values start. No padding is added, so an odd
    // number of bytes before them leaves them unaligned.
    const uint32_t at = static_cast<uint32_t>(data_.size());
    PutFloats(data_, values);
    return at;
}
uint32_t MemImage::AddBytes(std::initializer_list<uint8_t> values) {
    const uint32_t at = static_cast<uint32_t>(data_.size());
    data_.insert(data_.end(), values);
    return at;
}
uint32_t MemImage::AddS16(std::initializer_list<int16_t> values) {
    const uint32_t at = static_cast<uint32_t>(data_.size());
    // The cast keeps the bits of a negative value: -1 is stored as FF FF.
    for (int16_t v : values) PutBE16(data_, static_cast<uint16_t>(v));
    return at;
}

// The count is not checked against what follows; the caller must write that many vertices, with
// indices of the width the descriptors name.
void MemImage::Draw(uint8_t opcode, uint16_t count) {
    list_.push_back(opcode);
    PutBE16(list_, count);
}
void MemImage::Index8(uint8_t index) {
    list_.push_back(index);
}
void MemImage::Index16(uint16_t index) {
    PutBE16(list_, index);
}
void MemImage::ListFloats(std::initializer_list<float> values) {
    PutFloats(list_, values);
}
void MemImage::ListBytes(std::initializer_list<uint8_t> values) {
    list_.insert(list_.end(), values);
}

std::vector<uint8_t> MemImage::PaddedList() const {
    std::vector<uint8_t> padded = list_;
    // Rounds up to a multiple of 32: 37 bytes become 64, while 32 stay 32 and an empty list stays
    // empty. The fill is the no-op command, so a reader that walks the whole list passes over it.
    padded.resize((padded.size() + 31) & ~size_t{31}, HOST_GX_NOP);
    return padded;
}

std::vector<uint8_t> FuzzInput(const MemImage& image) {
    std::vector<uint8_t> out;
    const std::vector<uint8_t> list = image.PaddedList();
    // The header is four 16-bit numbers: the byte sizes of the three parts in the order they
    // follow, then the first draw's vertex count. Sizes keep their low 16 bits, so parts must stay
    // below 65536 bytes.
    PutBE16(out, static_cast<uint16_t>(image.descriptors().size()));
    PutBE16(out, static_cast<uint16_t>(image.data().size()));
    PutBE16(out, static_cast<uint16_t>(list.size()));
    // Byte 0 of the list is the opcode and bytes 1 and 2 are the count, high byte first. An empty
    // list gives 0. Later draws are not counted here: the "lines_s16" sample gives 3, not 4.
    PutBE16(out, static_cast<uint16_t>(list.size() >= 3 ? (list[1] << 8 | list[2]) : 0));
    out.insert(out.end(), image.descriptors().begin(), image.descriptors().end());
    out.insert(out.end(), image.data().begin(), image.data().end());
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

std::vector<std::pair<std::string, MemImage>> SampleMemImages() {
    std::vector<std::pair<std::string, MemImage>> images;
    const uint8_t kPos = HOST_GX_VA_POS, kNrm = HOST_GX_VA_NRM, kClr = HOST_GX_VA_CLR0;
    {
        // A triangle: positions and colours by 8-bit index.
        MemImage m;
        const uint32_t pos = m.AddFloats({0, 0, 0, 40, 0, 0, 0, 40, 0});
        const uint32_t clr = m.AddBytes({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});
        m.Describe({pos, kPos, HOST_GX_INDEX8, HOST_GX_POS_XYZ, HOST_GX_F32, 0, 12});
        m.Describe({clr, kClr, HOST_GX_INDEX8, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0, 4});
        m.Draw(HOST_GX_TRIANGLES, 3);
        for (uint8_t i = 0; i < 3; ++i) m.Index8(i), m.Index8(i);
        images.emplace_back("index8", m);
    }
    {
        // The same by 16-bit index, with a normal from the built-in table and a grey colour.
        MemImage m;
        const uint32_t pos = m.AddFloats({0, 0, 0, 40, 0, 0, 0, 40, 0});
        m.Describe({pos, kPos, HOST_GX_INDEX16, HOST_GX_POS_XYZ, HOST_GX_F32, 0, 12});
        // The built-in marker goes in the frac field and the offset stays 0, since no array of the
        // image is used.
        m.Describe({0, kNrm, HOST_GX_INDEX8, HOST_GX_NRM_XYZ, HOST_GX_F32, kMemImageBuiltIn, 12});
        m.Describe({0, kClr, HOST_GX_INDEX8, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, kMemImageBuiltIn, 4});
        m.Draw(HOST_GX_TRIANGLES, 3);
        // Five bytes of list for each vertex: are two for position, one for the normal and one for
        // the colour, whose index runs 0, 100, 200.
        for (uint16_t i = 0; i < 3; ++i) m.Index16(i), m.Index8(1), m.Index8(static_cast<uint8_t>(100 * i));
        images.emplace_back("index16_tables", m);
    }
    {
        // A strip of four: positions by index, colours direct in the list.
        MemImage m;
        const uint32_t pos = m.AddFloats({0, 0, 0, 0, 20, 0, 20, 0, 0, 20, 20, 0});
        m.Describe({pos, kPos, HOST_GX_INDEX8, HOST_GX_POS_XYZ, HOST_GX_F32, 0, 12});
        // Offset and stride are 0 because the colour bytes stand in the list itself, after each
        // position index.
        m.Describe({0, kClr, HOST_GX_DIRECT, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0, 0});
        m.Draw(HOST_GX_TRIANGLESTRIP, 4);
        for (uint8_t i = 0; i < 4; ++i) m.Index8(i), m.ListBytes({uint8_t(60 * i), 128, 255, 255});
        images.emplace_back("strip_direct_colour", m);
    }
    {
        // A line strip and points: 16-bit positions with four fraction bits, direct.
        MemImage m;
        m.Describe({0, kPos, HOST_GX_DIRECT, HOST_GX_POS_XYZ, HOST_GX_S16, 4, 0});
        m.Draw(HOST_GX_LINESTRIP, 3);
        for (int16_t x : {16, 160, 320}) {
            // Split by hand, high byte first: 320 becomes 1 and 64. With four fraction bits the x
            // values 16, 160 and 320 mean 1, 10 and 20, and the y of 80 means 5.
            const uint8_t b[2] = {static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)};
            m.ListBytes({b[0], b[1], 0, 80, 0, 0});
        }
        m.Draw(HOST_GX_POINTS, 1);
        m.ListBytes({0, 32, 0, 32, 0, 0});
        images.emplace_back("lines_s16", m);
    }
    {
        // Positions and two texture-coordinate sets in one interleaved array, and the normal
        // triple by three indices.
        MemImage m;
        // Seven floats a vertex, hence the stride of 28: position at 0, the first coordinate pair
        // at 12 and a single coordinate at 20. The stride passes over the seventh float.
        const uint32_t v = m.AddFloats({0, 0, 0, 0, 0, 1, 1, 40, 0, 0, 1, 0, 0, 1, 0, 40, 0, 0, 1, 1, 0});
        const uint32_t nbt = m.AddFloats({0, 0, 1, 1, 0, 0, 0, 1, 0});
        m.Describe({v, kPos, HOST_GX_INDEX8, HOST_GX_POS_XYZ, HOST_GX_F32, 0, 28});
        m.Describe({v + 12, HOST_GX_VA_TEX0, HOST_GX_INDEX8, HOST_GX_TEX_ST, HOST_GX_F32, 0, 28});
        m.Describe({v + 20, HOST_GX_VA_TEX0 + 1, HOST_GX_INDEX8, HOST_GX_TEX_S, HOST_GX_F32, 0, 28});
        m.Describe({nbt, HOST_GX_VA_NBT, HOST_GX_INDEX8, HOST_GX_NRM_NBT3, HOST_GX_F32, 0, 36});
        m.Draw(HOST_GX_TRIANGLES, 3);
        // The list follows GX's attribute order, not that of the descriptors: the position index,
        // three for the normal triple, then the two texture sets, though the triple is described
        // last.
        for (uint8_t i = 0; i < 3; ++i) m.ListBytes({i, 0, 0, 0, i, i});
        images.emplace_back("texture_nbt3", m);
    }
    return images;
}

MemImage SkinImage::Build() const {
    MemImage m;
    const auto vertices = static_cast<uint16_t>(positionInfluences.size());
    const auto normals = static_cast<uint16_t>(normalIndices.size());
    // One index width serves all attributes. 255 vertices still fit 8 bits, with 254 the highest
    // index; 256 switch to 16.
    const uint8_t index = vertices > 255 ? HOST_GX_INDEX16 : HOST_GX_INDEX8;
    std::vector<uint8_t>& data = m.data();
    // An influence takes 8 bytes: the count, three indices whatever the count is, then w1 and w2.
    auto put = [&](const SkinInfluence& f) {
        data.push_back(f.count);
        data.insert(data.end(), f.index, f.index + 3);
        PutBE16(data, f.w1);
        PutBE16(data, f.w2);
    };
    for (const SkinInfluence& f : positionInfluences) put(f);
    for (const SkinInfluence& f : normalInfluences) put(f);
    // Positions start after the influences. Six vertices with six normals put them at 96; they
    // take 36 bytes, the normal indices 6, and the colours then start at 138.
    const auto at = static_cast<uint32_t>(data.size());
    for (int16_t v : positions) PutBE16(data, static_cast<uint16_t>(v));
    data.insert(data.end(), normalIndices.begin(), normalIndices.end());
    const auto colourAt = static_cast<uint32_t>(data.size());
    for (uint32_t c : colours) {
        uint8_t b[4];
        WriteBE32(b, c);
        data.insert(data.end(), b, b + 4);
    }
    // This entry has no place in the list, so the attribute count below starts at 1 for the
    // position.
    m.Describe({0, 0, HOST_GX_NONE, 0, 0, 0, 0});
    // The vertex count travels in the reserved field and comes from the influences, so positions
    // must hold three values for each of them. The stride of 6 is three 16-bit values.
    m.Describe({at, HOST_GX_VA_POS, index, HOST_GX_POS_XYZ, positionType, positionFrac, 6}, vertices);
    if (normals) m.Describe({0, HOST_GX_VA_NRM, index, HOST_GX_NRM_XYZ, HOST_GX_S8, kMemImageBuiltIn, 12}, normals);
    if (!colours.empty()) m.Describe({colourAt, HOST_GX_VA_CLR0, index, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0, 4});
    m.Draw(primitive, static_cast<uint16_t>(indices.size()));
    const int attributes = 1 + (normals ? 1 : 0) + (colours.empty() ? 0 : 1);
    // A vertex repeats the same index for each attribute present, so normals and colours must be
    // ordered like the positions.
    for (uint16_t i : indices)
        for (int a = 0; a < attributes; ++a) index == HOST_GX_INDEX16 ? m.Index16(i) : m.Index8(static_cast<uint8_t>(i));
    return m;
}

std::vector<uint8_t> SkinFuzzInput(const MemImage& image) {
    std::vector<uint8_t> out = FuzzInput(image);
    // Sets the top bit of the descriptor size, turning 0x0030 into 0x8030. The size must be below
    // 0x8000 for the bit to tell skins apart.
    out[0] |= 0x80;
    return out;
}

std::vector<std::pair<std::string, MemImage>> SampleSkinImages() {
    std::vector<std::pair<std::string, MemImage>> images;
    auto square = [](bool normals, bool colours, int vertices) {
        SkinImage s;
        for (int v = 0; v < vertices; ++v) {
            // Counts cycle through 1, 2, 3, so four vertices are enough to cover them all.
            const auto k = static_cast<uint8_t>(v % 3 + 1);
            s.positionInfluences.push_back({k, {static_cast<uint8_t>(v % 4), 1, 2}, 40000, 16384});
            // A zigzag strip: with four fraction bits x moves 4 units a vertex and y alternates
            // between 0 and 40. At 300 vertices x reaches 19136, still within 16 bits.
            s.positions.insert(s.positions.end(), {static_cast<int16_t>(v * 64), static_cast<int16_t>((v % 2) * 640), 0});
            if (normals) {
                s.normalInfluences.push_back({1, {static_cast<uint8_t>(v % 4), 0, 0}, 65535, 0});
                s.normalIndices.push_back(static_cast<uint8_t>(v));
            }
            if (colours) s.colours.push_back(0xFF8040FFu);
        }
        s.positionFrac = 4;
        s.primitive = HOST_GX_TRIANGLESTRIP;
        for (int v = 0; v < vertices; ++v) s.indices.push_back(static_cast<uint16_t>(v));
        return s.Build();
    };
    images.emplace_back("skin_positions", square(false, false, 4));
    images.emplace_back("skin_normals_colours", square(true, true, 6));
    // 300 vertices are more than 255, which makes Build choose 16-bit indices.
    images.emplace_back("skin_index16", square(true, false, 300));
    return images;
}

}  // namespace zvtools
