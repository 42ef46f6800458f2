// The sample disc's sounds: every sound the 14 rule scripts play (found by the real parser), the
// game's fixed sound names and every world's rank-up names (read by the sound manager's own
// reader) have a file the sound system accepts, in the folder the manager looks in; the effects
// cover both encodings, both channel counts and both rates; music and major rank-ups are in the
// format the streams trust.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "BAppGame.h"
#include "BSndManager.h"
#include "QEParser.h"
#include "orvSoundHalFileHeader.h"
#include "rules/qe_null_builder.h"

BAppGame* BAppGame::GetInstance() {
    static BAppGame game;
    return &game;
}
BFlwGameFlow* BAppGame::GetGameFlow() { return nullptr; }

namespace {

using F = IOrvSoundHalAudioFormat;
const std::filesystem::path kDisc = ZV_DISC_DIR;

const char* const kScripts[] = {
    "zentri.zhs",  "cascade.zhs",  "hotline.zhs",  "sticky.zhs",  "square.zhs",  "fusion.zhs",  "original.zhs",
    "mzentri.zhs", "mcascade.zhs", "mhotline.zhs", "msticky.zhs", "msquare.zhs", "mfusion.zhs", "learning.zhs"};
const char* const kWorldFolders[] = {"forstwld", "mtnwld", "oceanwld", "firewld", "cloudwld", "icewld"};
// The sounds the game plays by name outside the scripts: the well's hold, the cheat's voice
// line, the front end's sounds, the landing bounce and the voice-volume sample.
const char* const kFixedNames[] = {"FX_HOLD", "VO_WONDR", "MENU_GSL", "MENU_GVT", "SCROLL02", "FX_LCK01", "VO_EXLNT"};

// Keeps the names of the script's sound commands (kinds 21 to 27).
class SoundNames final : public qe_test::NullBuilder {
public:
    float mode = 0.0f;
    std::set<std::string> names;
    float GetGameMode() override { return mode; }
    QECommand MakeCommand(const SQECommand& c) override {
        if (c.type >= 21 && c.type <= 27 && c.text && *c.text) names.insert(c.text);
        return NullBuilder::MakeCommand(c);
    }
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The disc file of a sound the manager plays by name: voice lines from the English folder
// (language 0), everything else from the effects.
std::filesystem::path SoundFile(const std::string& name) {
    BSndSound sound(BUtlString(name.c_str()), ENVIRONMENT_NONE);
    sound.m_Voice = name.rfind("VO_", 0) == 0;
    std::string path = sound.GetPath().GetChars();
    for (char& c : path)
        if (c == '\\') c = '/';
    return kDisc / path;
}

// The header of an .ozd file, checked as the sound system checks it.
struct Header {
    bool ok = false;
    F::Encoding encoding = F::ENCODING_UNKNOWN;
    unsigned int channels = 0, bits = 0, rate = 0;
};
Header ReadHeader(const std::filesystem::path& path) {
    std::string bytes = ReadFile(path);
    Header h;
    if (bytes.size() < orvSoundHalFileHeader::kSize) return h;
    orvSoundHalFileHeader header;
    std::copy(bytes.begin(), bytes.begin() + orvSoundHalFileHeader::kSize, header.m_Bytes);
    header.ConvertToPlatformEndian();
    h.ok = header.Check(static_cast<unsigned int>(bytes.size())) == nullptr;
    h.encoding = header.GetEncoding();
    h.channels = header.m_Channels;
    h.bits = header.m_BitsPerSample;
    h.rate = header.m_SampleRate;
    return h;
}

void ExpectStreamFormat(const std::filesystem::path& path) {
    SCOPED_TRACE(path.string());
    Header h = ReadHeader(path);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.encoding, F::ENCODING_PCMB);
    EXPECT_EQ(h.rate, 24000u);
    EXPECT_EQ(h.channels, 2u);
    EXPECT_EQ(h.bits, 16u);
    // Long enough to refill and wrap a 5-second ring: 8 to 12 seconds.
    const auto seconds = static_cast<double>(std::filesystem::file_size(path) - 128) / (24000 * 4);
    EXPECT_GE(seconds, 8.0);
    EXPECT_LE(seconds, 12.0);
}

}  // namespace

TEST(SampleDisc, EverySoundTheGamePlaysHasItsFile) {
    std::set<std::string> names(std::begin(kFixedNames), std::end(kFixedNames));
    QEParser parser;
    for (const char* script : kScripts) {
        SCOPED_TRACE(script);
        std::string text = ReadFile(kDisc / "scripts" / script);
        ASSERT_FALSE(text.empty());
        for (float mode : {0.0f, 1.0f, 2.0f}) {
            SoundNames builder;
            builder.mode = mode;
            ASSERT_TRUE(parser.Parse(text.data(), text.size(), builder, script)) << parser.GetDiagnostic().message;
            EXPECT_FALSE(builder.names.empty());
            names.insert(builder.names.begin(), builder.names.end());
        }
    }
    // The README's list of the scripts' sounds.
    for (const char* listed : {"FX_DROP", "FX_LOCK", "FX_ROTATE", "FX_LINE1", "FX_LINE4", "FX_LEVELUP", "FX_WIN",
                               "FX_SPIN", "FX_CHAIN", "FX_LAND", "FX_STICK", "FX_GOLD", "FX_SILVER", "FX_HOTLINE",
                               "FX_FUSE", "FX_GARBAGE"})
        EXPECT_EQ(names.count(listed), 1u) << listed;

    // The worlds' rank-up names, as the manager reads them; the major ones are streamed.
    BSndManager* manager = BSndManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    std::set<std::string> major;
    for (const char* folder : kWorldFolders) {
        SCOPED_TRACE(folder);
        std::string list = ReadFile(kDisc / "world" / folder / "rankup.txt");
        ASSERT_FALSE(list.empty());
        std::vector<char> bytes(list.begin(), list.end());
        manager->ProcessFile(bytes.data(), static_cast<int>(bytes.size()));
        for (int slot = 0; slot < BSndManager::RANKUP_NAMES; ++slot) {
            const std::string name = manager->GetRankUpName(slot).GetChars();
            ASSERT_FALSE(name.empty()) << slot;
            EXPECT_EQ(name.find_first_of("\r\n"), std::string::npos);
            (slot >= 3 && slot <= 5 ? major : names).insert(name);
        }
    }
    manager->Terminate();
    EXPECT_EQ(major.size(), 18u);

    std::set<std::tuple<int, unsigned int, unsigned int>> formats;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = SoundFile(name);
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        Header h = ReadHeader(path);
        EXPECT_TRUE(h.ok);
        formats.insert({h.encoding, h.channels, h.rate});
    }
    // Both encodings, mono and stereo, 22,050 and 32,000 Hz.
    for (F::Encoding e : {F::ENCODING_PCMB, F::ENCODING_GADP})
        for (unsigned int channels : {1u, 2u})
            for (unsigned int rate : {22050u, 32000u})
                EXPECT_EQ(formats.count({e, channels, rate}), 1u) << e << " " << channels << " " << rate;

    for (const std::string& name : major) ExpectStreamFormat(SoundFile(name));
    for (int number = 1; number <= 13; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "sound/music/BGM%02d.ozd", number);
        ExpectStreamFormat(kDisc / name);
    }
}
