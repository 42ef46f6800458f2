// Walks a scene file through the chunk reader the way loaders do: each chunk whose id a field
// table knows has its fields read in table order (strings through the reader's string helper),
// every other chunk is left to EndChunk, and sub-chunks are walked the same way. The result is
// the tree of ids, stated lengths and field values, comparable with what the writer wrote.
#pragma once
#include <bit>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "scene_tables.h"
#include "tChunkFile.h"
#include "tFile.h"

struct WalkedChunk {
    uint32_t id = 0;
    uint32_t dataLength = 0;
    uint32_t chunkLength = 0;
    std::vector<zvtools::SceneValue> fields;
    std::vector<WalkedChunk> children;
    bool operator==(const WalkedChunk&) const = default;
};

inline void ReadFields(tChunkFile& chunks, const zvtools::SceneChunkSpec& spec, std::vector<zvtools::SceneValue>* out) {
    using K = zvtools::SceneFieldKind;
    tFile* file = chunks.GetFile();
    std::vector<uint64_t> last;
    for (const zvtools::SceneFieldSpec& field : spec.fields) {
        uint64_t count = static_cast<uint64_t>(field.count);
        if (field.countFrom >= 0) count = last[static_cast<size_t>(field.countFrom)];
        uint64_t value = 0;
        // A count from the file is believed only while the file has bytes for it.
        for (uint64_t i = 0; i < count && !chunks.HasError(); ++i) {
            zvtools::SceneValue v;
            v.kind = field.kind;
            switch (field.kind) {
                case K::U8: v.bits = file->GetByte(); break;
                case K::U16: v.bits = file->GetWord(); break;
                case K::U32: v.bits = file->GetDWord(); break;
                case K::U64: v.bits = file->GetQWord(); break;
                case K::F32: v.bits = std::bit_cast<uint32_t>(chunks.GetFloat()); break;
                case K::String: {
                    char text[tChunkFile::STRING_BUFFER_SIZE];
                    v.text = chunks.GetString(text);
                    break;
                }
                case K::Bytes: break;
            }
            value = v.bits;
            out->push_back(std::move(v));
        }
        last.push_back(value);
    }
}

// The current chunk: its fields, then its sub-chunks.
inline void WalkCurrent(tChunkFile& chunks, const std::vector<zvtools::SceneChunkSpec>& tables, WalkedChunk* out,
                        bool readFields = true) {
    out->id = chunks.GetCurrentID();
    out->dataLength = chunks.GetCurrentDataLength();
    out->chunkLength = chunks.GetCurrentChunkLength();
    if (readFields)
        if (const zvtools::SceneChunkSpec* spec = zvtools::FindSceneChunkSpec(tables, out->id))
            ReadFields(chunks, *spec, &out->fields);
    while (chunks.ChunksRemaining()) {
        chunks.BeginChunk();
        WalkedChunk child;
        WalkCurrent(chunks, tables, &child);
        out->children.push_back(std::move(child));
        chunks.EndChunk();
    }
}

// The whole file from its root; `error` receives the reader's error flag.
inline WalkedChunk WalkScene(tFile* file, const std::vector<zvtools::SceneChunkSpec>& tables, bool* error = nullptr) {
    WalkedChunk root;
    {
        tChunkFile chunks(file);
        WalkCurrent(chunks, tables, &root, false);
        if (error) *error = chunks.HasError();
    }
    return root;
}

// What a walk of the written tree must give (the root's own fields are not read).
inline WalkedChunk ExpectedWalk(const zvtools::SceneChunk& chunk, const std::vector<zvtools::SceneChunkSpec>& tables,
                                bool root = true) {
    WalkedChunk w;
    w.id = chunk.id;
    w.dataLength = static_cast<uint32_t>(chunk.DataLength());
    w.chunkLength = static_cast<uint32_t>(chunk.ChunkLength());
    if (!root && zvtools::FindSceneChunkSpec(tables, chunk.id)) w.fields = chunk.fields;
    for (const zvtools::SceneChunk& c : chunk.children) w.children.push_back(ExpectedWalk(c, tables, false));
    return w;
}

// One line per chunk, indented by depth: "id data/chunk: fields".
inline void DescribeWalk(const WalkedChunk& w, std::string* out, int depth = 0) {
    char line[64];
    std::snprintf(line, sizeof line, "%*s%08x %u/%u:", depth * 2, "", w.id, w.dataLength, w.chunkLength);
    *out += line;
    for (const zvtools::SceneValue& v : w.fields) {
        if (v.kind == zvtools::SceneFieldKind::String) *out += " \"" + v.text + "\"";
        else *out += " " + std::to_string(v.bits);
    }
    *out += "\n";
    for (const WalkedChunk& c : w.children) DescribeWalk(c, out, depth + 1);
}

inline std::string DescribeWalk(const WalkedChunk& w) {
    std::string out;
    DescribeWalk(w, &out);
    return out;
}
