// A headless game whose heaps are full: the game's plain new gives null from then on, and the
// engine copes with that; the tool's own containers (the bots' plans and records, the printed
// wells) take host memory, so the game plays on instead of crashing. Its own executable: it takes
// the whole main heap of the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "BAppMemory.h"
#include "guMemory.h"
#include "headless_game.h"
#include "host_allocator.h"
#include "orvDebug.h"

namespace {

// The out-of-memory report of every failed allocation would flood the test's output.
void Quiet(const char*) {}

TEST(HeadlessFullHeap, BotsPlayOnWhenTheGameHeapsAreFull) {
    zvplay::Options options;
    std::string error;
    const char* argv[] = {"zvplay", "mzentri", "--players", "4", "--ko", "--bot", "7", "--restart"};
    ASSERT_TRUE(zvplay::ParseOptions(8, argv, &options, &error)) << error;
    options.maxSteps = 2000;
    options.printEvery = 500;
    options.disc = ZV_DISC_DIR;
    zvplay::HeadlessGame game;
    ASSERT_TRUE(game.Start(options, &error)) << error;

    // Before the first frame, so that nothing of the tool has taken storage yet.
    const orvDebugHandler debug = g_pDebugHandler;
    g_pDebugHandler = Quiet;
    zvtool::HostVector<void*> taken;
    for (int size; (size = guGetLargestMemoryBlock(BAPP_HEAP_MAIN)) > 0;) {
        void* block = guMemoryNew(static_cast<std::size_t>(size), BAPP_HEAP_MAIN);
        if (!block) break;
        taken.push_back(block);
    }
    EXPECT_EQ(guMemoryNew(1), nullptr);
    FILE* sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    game.Run(sink);
    game.Print(sink);
    std::fclose(sink);
    for (void* block : taken) guMemoryDelete(block);
    g_pDebugHandler = debug;
    EXPECT_EQ(game.GetSteps(), 2000u);
    EXPECT_GT(game.GetTrace().GetCount(), 0u);
}

}  // namespace
