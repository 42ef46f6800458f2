// Writes the seeds of fuzz_seq into a folder: the fixture tool's sample sequencer texts and a
// generated text of a few kilobytes; lists them, comma-separated, in DIR/list.txt.
//
//   seq_seeds DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "sequencer_texts.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "seq_seeds: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seq_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::vector<zvtools::NamedText> texts = zvtools::SequencerSamples();
    texts.push_back({"generated.seq", zvtools::GenerateSequencerText(4000)});
    std::string list;
    for (const zvtools::NamedText& text : texts) {
        const std::string path = dir + "/" + text.name;
        if (!WriteFile(path, text.text)) return 1;
        list += (list.empty() ? "" : ",") + path;
    }
    return WriteFile(dir + "/list.txt", list) ? 0 : 1;
}
