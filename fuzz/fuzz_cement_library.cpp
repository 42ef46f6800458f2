// Fuzz target: arbitrary bytes as an archive file on the host disc, registered on "DVD:" and then
// searched and read through by name.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dvd_control.h"
#include "fuzz_disc_file.h"
#include "orvFileSystem.h"
#include "orvMemory.h"

namespace {

constexpr int kAllocator = 2;
// Two of the names differ only in letter case, some hold backslashes, and the last is empty.
const char* const kNames[] = {"a", "b", "fe\\x.bin", "FE\\X.BIN", "x\\bin", "world\\forest\\piece.m3d", ""};

std::string g_Folder;

void Setup() {
    orvMemoryInitialize();
    g_Folder = FuzzMakeDiscFolder("/tmp/zv-fuzz-archive-XXXXXX");
    orvFileInitialize(100, 38, kAllocator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression runs Setup once, on the first input; later inputs reuse the same folder
    // and file system.
    static bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 20)) return 0;
    FuzzWriteDiscFile(g_Folder, "f.ocf", data, size);

    IOrvCementLibrary* archive = nullptr;
    orvFileRegisterCementLibrary(&archive, "DVD:f.ocf", 0, kAllocator, orvMemorySpace_Main);
    if (!archive) std::abort();
    archive->WaitForCompletion();
    if (!archive->CheckForCompletion()) std::abort();
    // The two must agree: an archive that is open reports no error, and one that failed to open
    // reports one.
    if (archive->IsOpen() != (archive->GetLastError() == orvFileError_None)) std::abort();

    static unsigned char buffer[4096];
    for (const char* name : kNames) {
        IOrvFile* file = nullptr;
        orvFileOpen(&file, name, false, orvFileOpen_Existing, orvFilePriority_1, 0, kAllocator, orvMemorySpace_Main);
        if (!file) continue;
        file->WaitForCompletion();
        if (file->IsOpen()) {
            file->ReadAsync(buffer, sizeof(buffer), orvMemorySpace_Main);
            // The second read starts near the end so that it runs past it: in a 10-byte file it
            // starts at 7 and asks for seven bytes where three remain. Files of three bytes or
            // fewer are read from 0.
            file->SetPositionAsync(file->GetSize() > 3 ? file->GetSize() - 3 : 0);
            file->ReadAsync(buffer + 1, 7, orvMemorySpace_Main);
            file->WaitForCompletion();
        }
        // A file that failed to open still holds a reference, so it is released too.
        file->Release();
    }
    archive->Release();
    // Let the closes run.
    for (int i = 0; i < 8; ++i) orvFileService();
    return 0;
}
