// Loads character scene chunks through a scene-file handler with the skeleton and pose-animation
// loaders into an inventory, in either byte order, and captures what the debug log printed.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "character_scenes.h"
#include "engine/report_capture.h"
#include "scene_writer.h"
#include "tFile.h"
#include "tInventory.h"
#include "tM3DFileHandler.h"
#include "tPoseAnimationLoader.h"
#include "tSkeleton.h"
#include "tSkeletonLoader.h"

namespace pose_test {

class SceneLoad {
public:
    SceneLoad() : handler(new tM3DFileHandler(16)), inventory(new tInventory()) {
        handler->AddRef();
        inventory->AddRef();
        handler->AddHandler(new tSkeletonLoader());
        handler->AddHandler(new tPoseAnimationLoader());
    }
    ~SceneLoad() {
        inventory->Release();
        handler->Release();
    }
    SceneLoad(const SceneLoad&) = delete;
    SceneLoad& operator=(const SceneLoad&) = delete;

    // Loads a scene of the chunks (children of the root) into the inventory; the debug log's
    // output lands in Log().
    tLoadStatus Load(const zvtools::SceneChunk& root, zvtools::ByteOrder order = zvtools::ByteOrder::Big) {
        const std::string bytes = zvtools::WriteScene(root, {.order = order});
        auto* copy = new unsigned char[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        tFile* file = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
        file->AddRef();
        tLoadStatus status = handler->Load(file, inventory);
        file->Release();
        log += capture.Take();
        return status;
    }

    template <class T>
    T* Find(const char* name) {
        tSafeEntityCaster<T> caster;
        return tSafeEntityCaster<T>::As(inventory->Find(caster, tEntity::MakeUID(name)));
    }

    const std::string& Log() const { return log; }
    void ClearLog() { log.clear(); }
    tInventory* GetInventory() const { return inventory; }
    // Another chunk loader after the skeleton and pose-animation loaders.
    void AddHandler(tChunkHandler* loader) { handler->AddHandler(loader); }
    tM3DFileHandler* GetHandler() const { return handler; }

private:
    ReportCapture capture;
    tM3DFileHandler* handler;
    tInventory* inventory;
    std::string log;
};

}  // namespace pose_test
