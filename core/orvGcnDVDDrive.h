// The drive "DVD:", the console's optical disc through the platform's disc library: opens files
// by path, reads them in pieces of at most the drive's granularity (through a bounce buffer when
// position, address or size is not a multiple of 32), polls the transfer once per service pass,
// turns disc trouble into the file system's errors and lists directories with wildcard patterns.
// Read-only: writes, formats, directories and deletes keep the base behaviour.
#pragma once

#include "dvd.h"
#include "orvDrive.h"

void orvGcnDVDDriveFactory(orvDrive** out, orvFileSystem* fileSystem, const char* name, int allocator);

class orvGcnDVDDrive final : public orvDrive {
public:
    static constexpr int SLOT_COUNT = 64;
    static constexpr unsigned int ALIGNMENT = 32;
    static constexpr int READ_PRIORITY = 2;
    // Allocator of the bounce buffers (the game's temporary heap).
    static constexpr int BOUNCE_ALLOCATOR = 1;
    static constexpr unsigned int PATTERN_MAX = 259;
    // Passes an unaligned read waits for its bounce buffer before it fails: about a second of
    // the game's main loop, which services the file system nine times a frame.
    static constexpr unsigned int BOUNCE_WAIT_PASSES = 540;

    orvGcnDVDDrive(orvFileSystem* fileSystem, const char* name);
    ~orvGcnDVDDrive() override;

    unsigned int GetCapabilities() override { return 6; }
    int Initialize() override;
    int OpenFile(const char* name, orvFileOpenFlags flags, bool writeAccess, orvFileHandle* handle,
                 unsigned int* size) override;
    int CloseFile(orvFileHandle* handle) override;
    int ReadFile(orvFileHandle* handle, unsigned int position, void* buffer, unsigned int bytes, unsigned int* done,
                 orvMemorySpace space) override;
    int CheckForCompletion() override;
    int FindFirst(const char* pattern, IOrvDrive::DirectoryInfo* info, orvDriveSearch* search) override;
    int FindNext(orvDriveSearch* search, IOrvDrive::DirectoryInfo* info) override;
    int FindCloseX(orvDriveSearch* search) override;

    // Files open now (slots in use).
    int OpenSlots() const;

private:
    struct Search;

    // The drive status check every operation starts with: false (with the error set) when the
    // disc cannot be used now.
    bool CheckDrive();
    // The slot of a handle word, or null (error set) when it names no open slot.
    HostDvdFileInfo* Slot(const orvFileHandle* handle);
    void FreeBounce();
    // A bounce buffer of `bytes`, or null. The first pass of a wait tells the out-of-memory
    // callback; the passes after it ask the allocator quietly.
    void* AllocateBounce(unsigned int bytes, orvFileHandle handle, unsigned int position, void* buffer);

    int32_t m_ReadInFlight = 0;
    int m_ReadResult = 1;
    orvFileHandle m_ReadHandle = 0;
    HostDvdFileInfo m_Slots[SLOT_COUNT];
    void* m_BounceBlock = nullptr;
    unsigned char* m_Bounce = nullptr;
    unsigned int m_LeadIn = 0;
    unsigned int m_CopyBytes = 0;
    void* m_CopyDestination = nullptr;
    // The read waiting for its bounce buffer, and the passes it has waited.
    unsigned int m_BounceWaits = 0;
    orvFileHandle m_BounceWaitHandle = 0;
    unsigned int m_BounceWaitPosition = 0;
    void* m_BounceWaitBuffer = nullptr;
};

// The wildcard rule of disc searches: a pattern without a dot matches whole names; with a dot,
// the parts before the first dots and the parts after them (empty when a name has none) match
// separately.
bool orvGcnDVDMatchPattern(const char* name, const char* pattern);
