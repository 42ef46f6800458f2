// Data-only entities that carry values from scene files to game code: locators (named points,
// chunk 0x14000) and game-attribute sets (named, typed parameters, chunk 0x12000). The engine
// loads and stores them; game code finds them by name and reads their fields.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "tEntity.h"
#include "tFileHandler.h"

class tLocator : public tEntity {
public:
    typedef OrvanicMathLibrary::Vector Vector;

    ~tLocator() override = default;

    const Vector& GetPosition() const { return position; }
    void SetPosition(const Vector& p) { position = p; }
    // The chunk's first word, kept as read.
    uint32_t GetHeaderWord() const { return headerWord; }
    void SetHeaderWord(uint32_t word) { headerWord = word; }

private:
    Vector position{0.0f, 0.0f, 0.0f};
    uint32_t headerWord = 0;
};

// One parameter: an owned copy of its name and of its value bytes, both null while unset.
struct BaseMap {
    void* value = nullptr;
    char* name = nullptr;

    BaseMap() = default;
    ~BaseMap();
    BaseMap(const BaseMap&) = delete;
    BaseMap& operator=(const BaseMap&) = delete;

    // Each copies; false (and the entry unchanged) when the copy cannot be allocated.
    bool SetName(const char* text);
    bool SetParam(const void* data, int size);
    // Both at once, in one allocation (the loader's path: half the allocations).
    bool Set(const char* text, const void* data, int size);

private:
    void Free();
    bool joined = false;  // the name lives in the value's block
};

class tGameAttr : public tEntity {
public:
    // The parameter kinds, in the order of their tables.
    enum Kind { INTEGER, FLOAT, COLOUR, VECTOR, MATRIX, KINDS };

    ~tGameAttr() override;

    // A kind's table (room for `GetTableSize()` entries), or null before its first parameter.
    const BaseMap* GetTable(Kind kind) const { return kind >= 0 && kind < KINDS ? tables[kind] : nullptr; }
    int GetTableSize() const { return tableSize; }
    // The set's version and parameter count as the file gave them.
    uint32_t GetVersion() const { return version; }
    uint32_t GetParameterCount() const { return parameterCount; }

    // The first parameter of the kind with the name, or null.
    const BaseMap* Find(Kind kind, const char* name) const;

private:
    friend class tGameAttrLoader;

    BaseMap* tables[KINDS] = {};
    uint32_t version = 0;
    uint32_t parameterCount = 0;
    int tableSize = 0;  // entries in each table: the count, bounded by what the chunk can hold
};

// Locator chunk 0x14000: name, header word, position (three floats); no sub-chunks.
class tLocatorLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int LOCATOR_ID = 0x14000;

    tLocatorLoader() : tSimpleChunkHandler(LOCATOR_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

// Game-attribute chunk 0x12000: name, version, parameter count; then one sub-chunk a parameter,
// each its name and value: 0x12001 integer (u32), 0x12002 float, 0x12003 colour (u32), 0x12004
// vector (three floats), 0x12005 matrix (sixteen floats); others are skipped. A parameter goes
// to the first unset entry of its kind's table, so each table keeps file order. The tables have
// room for the count, but never for more parameters than the chunk's bytes can hold (a
// parameter sub-chunk takes at least 17); a parameter that finds no room, or whose value is
// shorter than its kind, is dropped with a warning.
class tGameAttrLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int GAME_ATTR_ID = 0x12000;
    static constexpr unsigned int INTEGER_ID = 0x12001;
    static constexpr unsigned int FLOAT_ID = 0x12002;
    static constexpr unsigned int COLOUR_ID = 0x12003;
    static constexpr unsigned int VECTOR_ID = 0x12004;
    static constexpr unsigned int MATRIX_ID = 0x12005;
    // Header, a one-byte name length and the smallest value.
    static constexpr uint32_t MIN_PARAMETER_BYTES = 17;

    tGameAttrLoader() : tSimpleChunkHandler(GAME_ATTR_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
