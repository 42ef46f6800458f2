// zvarchive: builds a cement archive from a folder.
//
//   zvarchive [--unaligned] [--fault NAME] FOLDER ARCHIVE
//
// Every file under FOLDER becomes a member named by its relative path with backslashes. Members
// start on 32-byte boundaries unless --unaligned is given. --fault writes one of the broken
// variants tests use. Two names with the same hash are reported and no archive is written.
#include <cstdio>
#include <cstring>
#include <string>

#include "archive_writer.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: zvarchive [--unaligned] [--fault NAME] FOLDER ARCHIVE\nfaults:");
    for (int f = 0; f <= static_cast<int>(zvtools::ArchiveFault::EntryOverflow); ++f)
        std::fprintf(stderr, " %s", zvtools::ArchiveFaultName(static_cast<zvtools::ArchiveFault>(f)));
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    zvtools::ArchiveOptions options;
    const char* paths[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--unaligned") == 0) {
            options.unaligned = true;
        } else if (std::strcmp(argv[i], "--fault") == 0) {
            if (++i >= argc || !zvtools::ParseArchiveFault(argv[i], &options.fault)) return Usage();
        } else if (argv[i][0] == '-' || count == 2) {
            return Usage();
        } else {
            paths[count++] = argv[i];
        }
    }
    if (count != 2) return Usage();

    std::vector<zvtools::ArchiveMember> members;
    std::string error;
    if (!zvtools::CollectFolder(paths[0], &members, &error) ||
        !zvtools::WriteArchive(paths[1], members, options, &error)) {
        std::fprintf(stderr, "zvarchive: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
