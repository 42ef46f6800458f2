// zvscene: what it writes is what the writer library makes of the same scene.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "scene_tables.h"
#include "scene_writer.h"
#include "support/temp_folder.h"

namespace {

using namespace zvtools;

// Runs the built zvscene binary and compares its files byte for byte with what WriteScene and
// PackScene give for the same scene in this process. RunTool hides just the error output and
// returns the exit status, or -1 if the tool did not exit normally.
int RunTool(const std::string& arguments) {
    const int status = std::system((std::string(ZVSCENE_PATH) + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SceneTool, WritesAndPacksTheLibrarysScenes) {
    TempFolder work;
    const std::string big = WriteScene(SampleScene(1));
    const std::string little = WriteScene(SampleScene(5), {.order = ByteOrder::Little});
    // The pack cases read this file, so it has to exist before the loop runs.
    work.Write("little.m3d", little);
    struct Case {
        std::string arguments, output, expected;
    };
    // The first case passes no options and so fixes the defaults: seed 1, big-endian, unpacked.
    const Case cases[] = {
        {"sample", "a.m3d", big},
        {"sample --little --compress --literals --seed 5", "b.m3d", PackScene(little, ByteOrder::Little, LzqMode::LiteralsOnly)},
        {"pack " + work.Path("little.m3d"), "c.m3d", PackScene(little, ByteOrder::Little)},  // the scene's own order
        {"pack --big " + work.Path("little.m3d"), "d.m3d", PackScene(little, ByteOrder::Big)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ASSERT_EQ(RunTool(c.arguments + " " + work.Path(c.output)), 0);
        EXPECT_EQ(Read(work.Path(c.output)), c.expected);
    }
    ASSERT_EQ(RunTool("seeds " + work.Path("seeds")), 0);
    EXPECT_EQ(Read(work.Path("seeds/big.m3d")), big);
    EXPECT_NE(Read(work.Path("seeds/list.txt")).find(work.Path("seeds/nested.m3d")), std::string::npos);

    // The mistakes include a missing output path, two byte orders at once and an unknown option.
    // They give 2, while a correct command whose input file does not exist gives 1.
    for (const char* bad : {"", "sample", "pack one", "sample --little --big x", "sample --what x", "unpack a b"})
        EXPECT_EQ(RunTool(bad), 2) << bad;
    EXPECT_EQ(RunTool("pack " + work.Path("missing.m3d") + " " + work.Path("e.m3d")), 1);
}

}  // namespace
