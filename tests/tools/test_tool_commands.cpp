// The game runner's and the demo recorder's command lines as a user meets them: a missing disc
// folder, a missing script and a script that does not parse each say so with the path (and the
// line), bad arguments and unreadable input fail, and output that cannot be written is an error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace {

struct Outcome {
    int status = -1;
    std::string output;  // standard output and standard error
};

Outcome RunCommand(const std::string& command) {
    Outcome outcome;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// A copy of the sample disc's scripts in a folder of the test's own.
std::string CopyScripts(const TempFolder& folder) {
    const std::string disc = folder.Path("disc");
    std::filesystem::create_directories(disc + "/scripts");
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZV_DISC_DIR) + "/scripts"))
        std::filesystem::copy_file(entry.path(), disc + "/scripts/" + entry.path().filename().string());
    return disc;
}

TEST(ToolCommands, TheThreeStartFailuresSayWhatIsMissingAndWhere) {
    TempFolder folder;
    const std::string zvplay = ZVPLAY_PATH;
    const std::string disc = CopyScripts(folder);

    const Outcome noDisc = RunCommand(zvplay + " zentri --disc " + folder.Path("none"));
    EXPECT_EQ(noDisc.status, 1);
    EXPECT_NE(noDisc.output.find("disc folder not found: " + folder.Path("none")), std::string::npos) << noDisc.output;

    std::filesystem::remove(disc + "/scripts/cascade.zhs");
    const Outcome noScript = RunCommand(zvplay + " cascade --disc " + disc);
    EXPECT_EQ(noScript.status, 1);
    EXPECT_NE(noScript.output.find("rule script not found: " + disc + "/scripts/cascade.zhs"), std::string::npos)
        << noScript.output;

    // The well's row count becomes an opening brace on its own line.
    const std::string script = disc + "/scripts/zentri.zhs";
    std::ifstream in(script);
    std::ostringstream broken;
    std::string line;
    int number = 0, badLine = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!badLine && line.find("PlayfieldRows") != std::string::npos) {
            line = "    PlayfieldRows {";
            badLine = number;
        }
        broken << line << "\n";
    }
    in.close();
    ASSERT_GT(badLine, 0);
    std::ofstream(script) << broken.str();
    const Outcome noParse = RunCommand(zvplay + " zentri --disc " + disc);
    EXPECT_EQ(noParse.status, 1);
    EXPECT_NE(noParse.output.find(script + ":" + std::to_string(badLine) + ": syntax error at '{'"), std::string::npos)
        << noParse.output;
    EXPECT_NE(noParse.output.find("expected"), std::string::npos) << noParse.output;

    // A script that is there and parses plays.
    const Outcome plays = RunCommand(zvplay + " sticky --steps 10 --disc " + disc);
    EXPECT_EQ(plays.status, 0) << plays.output;
}

TEST(ToolCommands, BadArgumentsUnreadableInputAndUnwritableOutputFail) {
    TempFolder folder;
    const std::string zvplay = ZVPLAY_PATH;
    const std::string disc = std::string(" --disc ") + ZV_DISC_DIR;
    const Outcome emptyDisc = RunCommand(zvplay + " zentri --disc ''");
    EXPECT_EQ(emptyDisc.status, 2);
    EXPECT_NE(emptyDisc.output.find("--disc takes a folder name"), std::string::npos) << emptyDisc.output;
    const Outcome folderInput = RunCommand(zvplay + " zentri --input " + folder.path() + disc);
    EXPECT_EQ(folderInput.status, 1);
    EXPECT_NE(folderInput.output.find("cannot read " + folder.path()), std::string::npos) << folderInput.output;
    const Outcome noWav = RunCommand(zvplay + " zentri --wav");
    EXPECT_EQ(noWav.status, 2);
    EXPECT_NE(noWav.output.find("--wav takes a file name"), std::string::npos) << noWav.output;
    const std::string nowhere = folder.Path("missing/game.wav");
    const Outcome badWav = RunCommand(zvplay + " zentri --steps 10 --wav " + nowhere + disc);
    EXPECT_EQ(badWav.status, 1);
    EXPECT_NE(badWav.output.find("cannot write " + nowhere), std::string::npos) << badWav.output;

    struct stat full;
    if (stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(RunCommand(zvplay + " zentri --steps 10" + disc + " >/dev/full").status, 1);
    EXPECT_EQ(RunCommand(std::string(ZVDEMO_PATH) + " >/dev/full").status, 1);
    const Outcome fullWav = RunCommand(zvplay + " zentri --steps 10 --wav /dev/full" + disc);
    EXPECT_EQ(fullWav.status, 1);
    EXPECT_NE(fullWav.output.find("cannot write /dev/full"), std::string::npos) << fullWav.output;
}

}  // namespace
