// Walks over scenes of channel and controller chunks (written by anim_chunks.h) for loader
// tests, in either byte order.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim_chunks.h"
#include "tChunkFile.h"
#include "tFile.h"
#include "tRotationChannel.h"
#include "tVectorChannel.h"

namespace chunk_test {

using zvtools::ByteOrder;

inline const ByteOrder kOrders[] = {ByteOrder::Big, ByteOrder::Little};
// Names the cases of a suite over kOrders.
inline std::string OrderName(const ::testing::TestParamInfo<ByteOrder>& info) {
    return info.param == ByteOrder::Big ? "Big" : "Little";
}

// Writes a scene of `chunks` in the byte order and calls fn(chunkFile) at each top-level chunk,
// begun. Returns whether the walk ended without error.
template <class F>
bool WalkScene(const std::vector<SceneChunk>& chunks, ByteOrder order, F&& fn) {
    SceneChunk root;
    for (const SceneChunk& c : chunks) root.Add(c);
    zvtools::SceneWriteOptions options;
    options.order = order;
    const std::string bytes = zvtools::WriteScene(root, options);
    auto* buffer = new unsigned char[bytes.size()];
    std::memcpy(buffer, bytes.data(), bytes.size());
    tFileMem* file = new tFileMem(buffer, static_cast<unsigned int>(bytes.size()), true);
    file->AddRef();
    bool clean;
    {
        tChunkFile chunkFile(file);
        while (chunkFile.ChunksRemaining()) {
            chunkFile.BeginChunk();
            fn(chunkFile);
            chunkFile.EndChunk();
        }
        clean = !chunkFile.HasError();
    }
    file->Release();
    return clean;
}

// Loads the one chunk with `load(chunkFile)`, which returns an owned pointer.
template <class T, class Load>
std::unique_ptr<T> LoadOne(const SceneChunk& chunk, ByteOrder order, Load load) {
    std::unique_ptr<T> result;
    const bool clean = WalkScene({chunk}, order, [&](tChunkFile& f) { result.reset(load(f)); });
    EXPECT_TRUE(clean);
    return result;
}

}  // namespace chunk_test
