/*
 * Turns names into drives and files, and starts, services and shuts down the whole system, whose
 * state is static and shared. An open splits the name, lets GetDrive find the drive or create it
 * through a factory, and has orvFile::Create build the file that queues its own open request.
 * orvFileInitialize must come first, as GetDrive gives nothing before it. After that
 * orvFileService has to be called regularly, because it runs the passes that drives have scheduled
 * in the dispatcher.
 */
#include "orvFileSystem.h"

#include <cctype>
#include <cstring>

#include "orvDispatch.h"
#include "orvDrive.h"
#include "orvFile.h"
#include "orvGcnDVDDrive.h"
#include "orvRemoteDrive.h"
#include "orvInstanceDrive.h"
#include "orvRequest.h"
#include "orvString.h"
#include "orvTime.h"

orvFileSystem orvFileSystem::s_Instance;
// A slot is free when its drive is null. The pointer carries no reference; the drive's destructor
// clears the slot through RemoveDrive.
orvFileSystem::DriveMapEntry orvFileSystem::s_DriveMap[DRIVE_MAP_SIZE];
// Applied when GetDrive creates a drive. Names are compared with the upper-case form including the
// colon, such as "DVD:".
orvFileSystem::DriveRootEntry orvFileSystem::s_DriveRoot[DRIVE_MAP_SIZE];
int orvFileSystem::s_DriveCount = 0;
IOrvDispatcher* orvFileSystem::s_Dispatcher = nullptr;
IOrvFileSpinCallback* orvFileSystem::s_SpinCallback = nullptr;
bool orvFileSystem::s_Initialized = false;
bool orvFileSystem::s_ServiceDebugCommunication = false;
bool orvFileSystem::s_RemoteDriveAvailable = true;
orvDriveFactory orvFileSystem::s_DVDDriveFactory = orvGcnDVDDriveFactory;
orvDriveFactory orvFileSystem::s_MemcardDriveFactory = nullptr;
orvDriveFactory orvFileSystem::s_RemoteDriveFactory = orvRemoteDriveFactory;

namespace {

constexpr unsigned int kTerminateMilliseconds = 10000;

// The drive part of a name: up to and including its first colon, "DVD:" without one. Returns the
// path that follows, or null when the drive part does not fit.
const char* SplitDrivePart(const char* name, char* drivePart, unsigned int drivePartSize) {
    const char* colon = std::strchr(name, ':');
    if (!colon) {
        if (drivePartSize < 5) return nullptr;
        std::memcpy(drivePart, "DVD:", 5);
        return name;
    }
    size_t length = static_cast<size_t>(colon - name) + 1;
    if (length >= drivePartSize) return nullptr;
    std::memcpy(drivePart, name, length);
    drivePart[length] = '\0';
    return colon + 1;
}

}  // namespace

// Letter case is kept: "dvd:data/a.bin" gives "dvd:" and "data\a.bin". A null name gives "DVD:"
// and an empty path. When only the path is too long, drivePart has already been written.
bool orvFileSystem::ProcessFileName(const char* name, char* drivePart, unsigned int drivePartSize, char* path,
                                    unsigned int pathSize) {
    if (!name) name = "";
    const char* rest = SplitDrivePart(name, drivePart, drivePartSize);
    if (!rest) return false;
    size_t length = std::strlen(rest);
    if (length >= pathSize) return false;
    for (size_t i = 0; i <= length; ++i) path[i] = rest[i] == '/' ? '\\' : rest[i];
    for (char* c = drivePart; *c; ++c)
        if (*c == '/') *c = '\\';
    return true;
}

void orvFileSystem::GetDrive(orvDrive** out, const char* name, int allocator) {
    if (!out) return;
    *out = nullptr;
    if (!s_Initialized || !name) return;

    // The colon may be followed only by nothing or a slash; what follows that is cut off.
    const char* colon = std::strchr(name, ':');
    if (!colon || (colon[1] != '\0' && colon[1] != '\\' && colon[1] != '/')) return;
    size_t length = static_cast<size_t>(colon - name) + 1;
    if (length > ORV_DRIVE_NAME_MAX) return;
    char upper[ORV_DRIVE_NAME_MAX + 1];
    // The cast is needed because toupper is undefined for most negative values, which a plain char
    // may hold.
    for (size_t i = 0; i < length; ++i) upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    upper[length] = '\0';

    int freeEntry = -1;
    for (int i = 0; i < DRIVE_MAP_SIZE; ++i) {
        DriveMapEntry& entry = s_DriveMap[i];
        if (!entry.drive) {
            // Only remembered for now, since a later slot may still hold the drive asked for.
            if (freeEntry < 0) freeEntry = i;
            continue;
        }
        if (std::strcmp(entry.name, upper) == 0) {
            entry.drive->AddRef();
            *out = entry.drive;
            return;
        }
    }
    if (freeEntry < 0) return;

    orvDrive* drive = nullptr;
    if (std::strcmp(upper, "REMOTEDRIVE:") == 0) {
        if (s_RemoteDriveFactory) s_RemoteDriveFactory(&drive, &s_Instance, upper, allocator);
        if (!drive) s_RemoteDriveAvailable = false;
    } else if (std::strcmp(upper, "DVD:") == 0) {
        if (s_DVDDriveFactory) s_DVDDriveFactory(&drive, &s_Instance, upper, allocator);
    } else if (orvStringMatchesWildCardPattern(upper, "MEMCARDCHANNEL?:")) {
        // The slot letter is the drive's to judge.
        if (s_MemcardDriveFactory) s_MemcardDriveFactory(&drive, &s_Instance, upper, allocator);
    }
    if (!drive) return;

    DriveMapEntry& entry = s_DriveMap[freeEntry];
    std::memcpy(entry.name, upper, length + 1);
    // The reference the drive was created with goes to the caller and the map adds none. The drive
    // is destroyed when its last user releases it, and a later GetDrive creates it anew.
    entry.drive = drive;
    ++s_DriveCount;
    const char* root = "";
    for (const DriveRootEntry& r : s_DriveRoot) {
        if (r.name[0] && std::strcmp(r.name, upper) == 0) {
            root = r.root;
            break;
        }
    }
    drive->SetRootDirectory(root);
    *out = drive;
}

void orvFileSystem::RemoveDrive(orvDrive* drive) {
    for (DriveMapEntry& entry : s_DriveMap) {
        if (entry.drive == drive) {
            entry.drive = nullptr;
            entry.name[0] = '\0';
            --s_DriveCount;
            return;
        }
    }
}

void orvFileInitialize(unsigned int maxRequests, unsigned int maxOpenFiles, int allocator) {
    if (orvFileSystem::s_Initialized) return;
    orvFile::s_MaxOpenFiles = maxOpenFiles;
    orvRequestPoolInitialize(maxRequests, allocator);
    orvDispatchCreate(&orvFileSystem::s_Dispatcher, orvFileSystem::DISPATCHER_ENTRIES, allocator);
    // Roots entered before this call are lost, so they have to be set after it.
    std::memset(orvFileSystem::s_DriveRoot, 0, sizeof(orvFileSystem::s_DriveRoot));
    orvFileSystem::s_Initialized = true;
}

void orvFileTerminate() {
    if (!orvFileSystem::s_Initialized) return;
    orvTimeInitialize();
    unsigned int start = orvTimeGetMilliseconds();
    for (;;) {
        // A drive with unfinished requests queues itself again on each pass, which keeps this
        // above 0 until the work is done.
        unsigned int remaining = orvFileSystem::s_Dispatcher ? orvFileSystem::s_Dispatcher->Service() : 0;
        if (orvFileSystem::s_ServiceDebugCommunication) orvDbgComService();
        if (remaining == 0) break;
        // Gives up after 10 seconds even if entries remain. The unsigned difference survives a
        // wrap of the counter: from 0xFFFFFF00 to 0x00000100 is 0x200, or 512 milliseconds.
        if (orvTimeGetMilliseconds() - start >= kTerminateMilliseconds) break;
    }
    orvTimeTerminate();
    orvRequestPoolTerminate();
    if (orvFileSystem::s_Dispatcher) {
        orvFileSystem::s_Dispatcher->Release();
        // Drives still alive test this pointer before scheduling a pass, so null keeps them off
        // the released dispatcher.
        orvFileSystem::s_Dispatcher = nullptr;
    }
    orvFileSystem::s_Initialized = false;
}

void orvFileService() {
    if (orvFileSystem::s_Dispatcher) orvFileSystem::s_Dispatcher->Service();
    if (orvFileSystem::s_ServiceDebugCommunication) orvDbgComService();
}

void orvFileSetSpinCallback(IOrvFileSpinCallback* callback) { orvFileSystem::s_SpinCallback = callback; }

void orvFileSpinCallbackInvoke(void* waiter) {
    if (orvFileSystem::s_SpinCallback) orvFileSystem::s_SpinCallback->OnFileSystemSpin(waiter);
}

// A file in *out has only had its open requested, which may still fail; IsOpen and GetLastError
// tell the outcome once it has completed.
void orvFileOpen(IOrvFile** out, const char* name, bool writeAccess, orvFileOpenFlags flags, orvFilePriority priority,
                 unsigned int cacheSize, int allocator, orvMemorySpace space) {
    if (!out) return;
    *out = nullptr;
    if (!name) return;
    char drivePart[ORV_DRIVE_NAME_MAX + 1];
    const char* path = SplitDrivePart(name, drivePart, sizeof(drivePart));
    if (!path) return;
    orvDrive* drive = nullptr;
    orvFileSystem::GetDrive(&drive, drivePart, allocator);
    if (!drive) return;
    *out = orvFile::Create(drive, path, writeAccess, flags, priority, cacheSize, allocator, space);
    // The file took its own reference in its constructor. If no file could be allocated, this may
    // be the last one and destroys a drive created just for this call.
    drive->Release();
}

// The colon is required here: "DVD" gives null, because the default drive is added by
// SplitDrivePart, which this path does not use.
void orvDriveOpen(IOrvDrive** out, const char* driveName, orvFilePriority priority, int allocator) {
    if (!out) return;
    *out = nullptr;
    orvDrive* drive = nullptr;
    orvFileSystem::GetDrive(&drive, driveName, allocator);
    if (!drive) return;
    *out = new (allocator) orvInstanceDrive(drive, priority);
    drive->Release();
}
