// Shared by the fuzz targets that play sound from the host disc: the core, the platform and the
// file system over a temporary disc folder, the debug output silenced, and the sound system with
// its audio-RAM regions.
#pragma once
#include <cstdlib>
#include <string>

#include "fuzz_disc_file.h"
#include "orvDebug.h"
#include "orvFileSystem.h"
#include "orvMemory.h"
#include "orvPlatform.h"
#include "orvSoundHalSystem.h"
#include "os_control.h"

// Returns the disc folder; `virtualTime` puts the OS host layer on its virtual clock first.
inline std::string FuzzStartSoundDisc(const char* pattern, int soundAllocator, bool virtualTime,
                                      IOrvSoundHalSystem** system) {
    orvMemoryInitialize();
    orvPlatformInitialize();
    g_pDebugHandler = [](const char*) {};
    if (virtualTime) hostOsControlSetVirtualTime(true);
    std::string folder = FuzzMakeDiscFolder(pattern);
    orvFileInitialize(100, 38, 1);
    orvSoundHalSystemInitialize(soundAllocator);
    *system = orvSoundHalSystemGet();
    if (!*system) std::abort();
    (*system)->InitializeMemory(0x580000, 2, 32000);
    return folder;
}
