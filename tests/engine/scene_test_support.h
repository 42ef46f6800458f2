// Fixture of the scene tests (drawables, cameras, lights, views): the engine's one platform and
// render context over the console's own display and render context on the host graphics
// processor (its call log on), with a recording wrapper between the engine and the console
// context, so a test sees both what the engine asked of the device and what reached the
// processor. The executable makes the render context itself (its own tPlatform::CreateContext in
// place of the engine's), on the console device as the engine would, with the wrapper put in.
//
// The platform is made once a process (CTest runs each case in a process of its own; run by hand,
// the cases share it): each case starts with an empty call log, the matrix stack at the identity,
// no current view, and the debug log's warnings and errors collected.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/recording_render_context.h"
#include "mddiExtensions.h"
#include "scene_writer.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tDebug.h"
#include "tFile.h"
#include "tFileHandler.h"
#include "tInventory.h"
#include "tPlatform.h"

namespace scene_test {

// The recording wrapper of the platform's render context.
RecordingRenderContext* Recorder();
// The console context behind it.
mddiRenderContext* ConsoleContext();

// Called before the first case's SetUp: the context is given wrap(the console's hardware-skinning
// extension) in its place (a test's recording extension that passes every call on). The wrapper is
// kept for the process.
void WrapHardwareSkinning(mddiExtHardwareSkinning* (*wrap)(mddiExtHardwareSkinning* inner));

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    tContext* Context() const { return tPlatform::GetPlatform()->GetContext(); }
    RecordingRenderContext* Device() const { return Recorder(); }
    tInventory* Inventory() const { return Context()->GetInventory(); }

    // The debug log's warnings and errors since the case began (or the last Take).
    std::vector<std::string> TakeWarnings();

    // A scene file of the chunks (children of the root), loaded into the inventory's current
    // section by the default loaders.
    void LoadScene(const zvtools::SceneChunk& root, zvtools::ByteOrder order = zvtools::ByteOrder::Big);
    // The first chunk of the scene read by the loader alone, into the inventory: its status.
    tLoadStatus LoadFirstChunk(tChunkHandler& loader, const zvtools::SceneChunk& root);

    template <class T>
    T* Find(const char* name) {
        tSafeEntityCaster<T> caster;
        return tSafeEntityCaster<T>::As(Inventory()->Find(caster, tEntity::MakeUID(name)));
    }

    static tFile* InMemory(const std::string& bytes);

private:
    tDebug::Handler saved[2][tDebug::HANDLERS] = {};
};

}  // namespace scene_test
