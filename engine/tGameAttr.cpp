/*
 * Loads locators and sets of named, typed parameters from scene chunks, and gives parameters back
 * by name. The loader bounds the table size by the chunk's own bytes, makes a kind's table when
 * its first parameter arrives and fills entries from the front, so used entries come before unset
 * ones. An entry owns its bytes, either in one block shared by value and name or in two, and
 * tracks which it is so that they are freed the right way.
 */
#include "tGameAttr.h"

#include <cstring>
#include <new>

#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"

BaseMap::~BaseMap() { Free(); }

void BaseMap::Free() {
    delete[] static_cast<unsigned char*>(value);
    // A joined name points into the value's block, which the line above has already freed, so only
    // a separate name gets its own delete.
    if (!joined) delete[] name;
    value = nullptr;
    name = nullptr;
    joined = false;
}

bool BaseMap::SetName(const char* text) {
    const size_t size = std::strlen(text) + 1;
    // The copy is made before the old name goes, so text may be the entry's own name, as in
    // SetParam's call.
    char* copy = new (std::nothrow) char[size];
    if (!copy) return false;
    std::memcpy(copy, text, size);
    if (!joined) delete[] name;
    name = copy;
    joined = false;
    return true;
}

bool BaseMap::SetParam(const void* data, int size) {
    if (size < 0) return false;
    // A name sharing the old value's block moves out first.
    if (joined && !SetName(name)) return false;
    // At least one byte is allocated, so a value of size 0 still leaves the pointer non-null. The
    // data may point into the old value, because that is freed last.
    unsigned char* copy = new (std::nothrow) unsigned char[size > 0 ? size : 1];
    if (!copy) return false;
    if (size > 0) std::memcpy(copy, data, static_cast<size_t>(size));
    delete[] static_cast<unsigned char*>(value);
    value = copy;
    return true;
}

bool BaseMap::Set(const char* text, const void* data, int size) {
    if (size < 0) return false;
    const size_t length = std::strlen(text) + 1;
    // The value comes first and the name follows it: a 4-byte value named "hp" takes 7 bytes, with
    // the name at offset 4. Both are copied before Free drops the old block.
    unsigned char* block = new (std::nothrow) unsigned char[static_cast<size_t>(size) + length];
    if (!block) return false;
    if (size > 0) std::memcpy(block, data, static_cast<size_t>(size));
    std::memcpy(block + size, text, length);
    Free();
    value = block;
    name = reinterpret_cast<char*>(block + size);
    joined = true;
    return true;
}

tGameAttr::~tGameAttr() {
    for (BaseMap*& table : tables) {
        delete[] table;
        table = nullptr;
    }
}

const BaseMap* tGameAttr::Find(Kind kind, const char* name) const {
    const BaseMap* table = GetTable(kind);
    if (!table || !name) return nullptr;
    for (int i = 0; i < tableSize; ++i)
        if (table[i].name && std::strcmp(table[i].name, name) == 0) return &table[i];
    return nullptr;
}

tEntity* tLocatorLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    const uint32_t header = file->GetDWord();
    tLocator::Vector position;
    position.x = chunks->GetFloat();
    position.y = chunks->GetFloat();
    position.z = chunks->GetFloat();

    tLocator* locator = new (std::nothrow) tLocator();
    if (!locator) return nullptr;
    locator->SetName(name);
    locator->SetHeaderWord(header);
    locator->SetPosition(position);
    return locator;
}

namespace {

struct ParameterKind {
    unsigned int id;
    tGameAttr::Kind kind;
    int words;  // 32-bit words of the value
};

// The largest word count, 16, is also the size of the loader's value buffer, so a longer kind
// needs both changed.
constexpr ParameterKind kKinds[] = {
    {tGameAttrLoader::INTEGER_ID, tGameAttr::INTEGER, 1},
    {tGameAttrLoader::FLOAT_ID, tGameAttr::FLOAT, 1},
    {tGameAttrLoader::COLOUR_ID, tGameAttr::COLOUR, 1},
    {tGameAttrLoader::VECTOR_ID, tGameAttr::VECTOR, 3},
    {tGameAttrLoader::MATRIX_ID, tGameAttr::MATRIX, 16},
};

const ParameterKind* FindKind(unsigned int id) {
    for (const ParameterKind& kind : kKinds)
        if (kind.id == id) return &kind;
    return nullptr;
}

void Drop(const char* set, const char* parameter, const char* why) {
    tDebug::Log(tDebug::DEBUG_WARNING) << "tGameAttrLoader - game attributes " << set << ": parameter "
                                       << parameter << " " << why << "; dropped" << LOG_END;
}

}  // namespace

tEntity* tGameAttrLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    // The reader stands right after the chunk's header: the chunk, sub-chunks included, ends here.
    const int64_t chunkEnd = int64_t{file->GetPosition()} + chunks->GetCurrentChunkLength() - tChunkFile::HEADER_SIZE;
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    const uint32_t version = file->GetDWord();
    const uint32_t count = file->GetDWord();

    tGameAttr* set = new (std::nothrow) tGameAttr();
    if (!set) return nullptr;
    // The tables never get more room than the chunk has parameters for.
    const int64_t left = chunkEnd - file->GetPosition();
    // For example, a count of 1000 with 100 bytes left gives 100 / 17 = 5 entries, so the count
    // alone cannot force a large allocation.
    const int64_t fit = left > 0 ? left / MIN_PARAMETER_BYTES : 0;
    set->tableSize = static_cast<int>(int64_t{count} < fit ? int64_t{count} : fit);

    while (chunks->ChunksRemaining()) {
        const ParameterKind* kind = FindKind(chunks->BeginChunk());
        if (kind) {
            const int64_t dataEnd =
                int64_t{file->GetPosition()} + chunks->GetCurrentDataLength() - tChunkFile::HEADER_SIZE;
            char parameter[tChunkFile::STRING_BUFFER_SIZE];
            chunks->GetString(parameter);
            const int bytes = kind->words * 4;
            uint32_t value[16];
            BaseMap*& table = set->tables[kind->kind];
            // Tested before reading, since the read would otherwise run on past the end of this
            // sub-chunk. A matrix needs 16 * 4 = 64 bytes here.
            if (dataEnd - file->GetPosition() < bytes) {
                Drop(name, parameter, "has a value shorter than its kind");
            } else {
                // Floats are read as their 32-bit patterns.
                file->GetData(value, static_cast<unsigned int>(kind->words), tFile::DWORD);
                if (!table && set->tableSize > 0) table = new (std::nothrow) BaseMap[set->tableSize];
                BaseMap* entry = nullptr;
                for (int i = 0; table && i < set->tableSize && !entry; ++i)
                    if (!table[i].name) entry = &table[i];
                if (!entry) {
                    Drop(name, parameter, table || set->tableSize == 0 ? "finds no room in its table" : "finds no memory for its table");
                } else if (!entry->Set(parameter, value, bytes)) {
                    Drop(name, parameter, "finds no memory for its copy");
                }
            }
        }
        chunks->EndChunk();
    }

    // The count is stored as the file gave it and may exceed both the table size and the number of
    // parameters kept.
    set->parameterCount = count;
    set->version = version;
    set->SetName(name);
    return set;
}
