// zvimage: what it writes is the writer library's fixture table; bad arguments and unknown names
// fail.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "image_writer.h"
#include "support/temp_folder.h"

namespace {

using namespace zvtools;

// Runs the built zvimage binary through the shell and compares the files it leaves with the bytes
// that ImageFixtures() returns in this process. RunTool throws the tool's output away, so only
// exit statuses and files are judged. A run that did not exit normally gives -1, which matches
// none of the expected statuses.
int RunTool(const std::string& arguments) {
    const int status =
        std::system((std::string(ZVIMAGE_PATH) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ImageTool, WritesTheFixturesAndTheirSeeds) {
    TempFolder work;
    const std::vector<ImageFixture> fixtures = ImageFixtures();
    ASSERT_EQ(RunTool("write png_palette4 " + work.Path("a.png")), 0);
    for (const ImageFixture& f : fixtures) {
        if (f.name == "png_palette4") {
            EXPECT_EQ(Read(work.Path("a.png")), f.bytes);
        }
    }
    ASSERT_EQ(RunTool("seeds " + work.Path("seeds")), 0);
    const std::string list = Read(work.Path("seeds/list.txt"));
    for (const ImageFixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        // A seed is the fixture with its format value put in front as one byte, so a 100-byte
        // fixture gives a 101-byte seed.
        EXPECT_EQ(Read(work.Path("seeds/" + f.name)), std::string(1, char(f.format)) + f.bytes);
        EXPECT_NE(list.find(work.Path("seeds/" + f.name)), std::string::npos);
    }
    EXPECT_EQ(RunTool("list"), 0);
    // Status 2 stands for a malformed command line; a well-formed one that names an unknown
    // fixture gives 1.
    for (const char* bad : {"", "write", "seeds", "list more", "draw x"}) EXPECT_EQ(RunTool(bad), 2) << bad;
    EXPECT_EQ(RunTool("write no_such_fixture " + work.Path("b")), 1);
}

}  // namespace
