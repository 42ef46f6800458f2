// The drive of one memory-card slot ("MEMCARDCHANNELA:" or "MEMCARDCHANNELB:"). Every operation
// is a small state machine whose steps run in the card library's callbacks; the service loop polls
// its result. The drive mounts the card around each operation (an open file or search keeps its
// mount), checks it, finishes interrupted replacements, keeps the media record current and maps
// the card's results onto file-system errors. One card operation runs at a time over both slots.
//
// Saves are replaced safely: opening an existing file for replacement writes a complete copy
// named "~" + name, which the close marks complete and swaps in; a first save is written as such a
// copy too. Every mount finishes or drops a copy left by a pulled card or a power loss, so the card
// always holds the old or the new file under its name, never a part of one. The close tells which:
// it succeeds once the copy is marked complete with no old file left beside it (a rename left
// undone is finished by the next mount), and fails while the old file (or none) would stay. A
// write that failed and then succeeded on its retry leaves the copy complete.
#pragma once
#include <cstdint>

#include "card.h"
#include "dvd.h"
#include "orvDrive.h"
#include "orvGcnMemcardHeader.h"


void orvGcnMemcardDriveFactory(orvDrive** out, orvFileSystem* fileSystem, const char* name, int allocator);

class orvGcnMemcardDrive final : public orvDrive {
public:
    static constexpr int FILE_SLOTS = 8;
    static constexpr unsigned int PATH_NAME_MAX = 259;
    static constexpr unsigned int WORK_AREA_SIZE = HOST_CARD_WORK_AREA_SIZE;
    static constexpr unsigned int SECTOR_SIZE = ORV_MEMCARD_SECTOR;
    // Room a replacement needs beyond the creation size, besides one free directory entry.
    static constexpr unsigned int REPLACEMENT_SLACK = 24576;

    // Mount flags; -1 sets all.
    enum MountFlags : int32_t {
        MOUNT_CHECK = 2,
        MOUNT_REPAIR = 4,
        MOUNT_FREE_SPACE = 8,
        MOUNT_SECTOR_SIZE = 16,  // with MOUNT_FREE_SPACE: refuse sector sizes other than 8,192
    };

    enum Operation : int32_t {
        OP_INITIALIZE,
        OP_OPEN,
        OP_CLOSE,
        OP_READ,
        OP_WRITE,
        OP_FIND,
        OP_DESTROY,
        OP_FORMAT,
    };

    orvGcnMemcardDrive(orvFileSystem* fileSystem, const char* name);
    ~orvGcnMemcardDrive() override;

    // The slot letter is not A or B, or the work area could not be allocated.
    bool IsUsable() const { return m_Channel >= 0 && m_WorkArea; }

    unsigned int GetCapabilities() override { return 15; }
    int Initialize() override;
    int OpenFile(const char* name, orvFileOpenFlags flags, bool writeAccess, orvFileHandle* handle,
                 unsigned int* size) override;
    int CloseFile(orvFileHandle* handle) override;
    int ReadFile(orvFileHandle* handle, unsigned int position, void* buffer, unsigned int bytes, unsigned int* done,
                 orvMemorySpace space) override;
    int WriteFile(orvFileHandle* handle, unsigned int position, const void* buffer, unsigned int bytes,
                  unsigned int* done, unsigned int* size, orvMemorySpace space) override;
    int Format() override;
    int DestroyFile(const char* name) override;
    int FindFirst(const char* pattern, IOrvDrive::DirectoryInfo* info, orvDriveSearch* search) override;
    int FindNext(orvDriveSearch* search, IOrvDrive::DirectoryInfo* info) override;
    int FindCloseX(orvDriveSearch* search) override;
    int CheckForCompletion() override { return m_OperationResult; }
    void SetFileCreationSize(unsigned int bytes) override { m_CreationSize = bytes; }

    // A drive path as a flat card name: one leading slash dropped, further slashes become '_'.
    // False when it does not fit out (outSize bytes).
    static bool BuildFileSpec(const char* path, char* out, unsigned int outSize);

    // The header generator's report: the block (allocator 1) and its status fields, or a failure.
    void OnHeaderReady(uint8_t* block, uint32_t size, const orvGcnMemcardHeaderStatus& status, bool ok);

    static bool s_Busy;
    static orvGcnMemcardDrive* s_ActiveDrive;
    static bool s_CardSystemInitialized;
    static const HostDvdDiscId* s_pDiskID;
    static orvGcnMemcardDrive* m_ChannelToMemcardMapping[HOST_CARD_SLOTS];

private:
    struct FileSlot {
        HostCardFileInfo file;  // free while its length is all ones
        bool writeAccess;
        bool temporary;
        int32_t oldFileNo;
        int32_t createdFileNo;
        uint32_t mountEpoch;  // the mount the file was opened under
        bool writeFailed;     // a failed write that no retry mended: the close drops the copy
        int32_t writes;       // writes to the copy that succeeded
        orvFileError writeError;
        // The last write failed; its retry (the slot's next write, at the same place and size)
        // mends it, any other write leaves it failed.
        bool retryPending;
        uint32_t retryPosition;
        uint32_t retryBytes;
    };
    struct Search {
        int32_t position;
        uint32_t mountEpoch;
        char pattern[HOST_CARD_FILENAME_MAX * 2 + 2];
    };
    typedef void (orvGcnMemcardDrive::*Step)(int32_t result);

    // Starts an operation unless one runs (0). Then runs its first step and answers the result.
    int Start(Operation op, Step first);
    void End(int result);
    void Fail(const char* text);
    // Gives back the operation's mount, refreshes the free space (or probes) and fails with the
    // error already recorded.
    void FailReleasing(const char* text, bool probe);
    void ProcessResult(int32_t result);
    void SetMediaState(int32_t state) { m_MediaInfo.state = state; }
    // Media state and error for a card that is not (or no longer) mounted.
    void NoteNotMounted();

    bool Probe();
    // Mounts (flags) and later runs `then` with the mount's result, possibly at once.
    void MountCardAsync(int32_t flags, Step then);
    void RunAttach(int32_t result);
    void Detach();
    int32_t Unmount();
    // Gives back the mount the running operation took, once.
    void ReleaseOperationMount();
    void RefreshFreeSpace();
    bool Mounted() const { return m_MountCount > 0; }
    // True when the repair issued a card call whose answer re-enters the mount.
    bool RepairOne(int32_t* result);

    FileSlot* SlotOf(const orvFileHandle* handle);
    void FreeSlot(FileSlot* slot);
    // A write of the slot starts; one that is not the retry of the failed last write fails that
    // one for good.
    static void NoteWriteStart(FileSlot* slot, uint32_t position, uint32_t bytes);
    static void NoteWriteFailed(FileSlot* slot, uint32_t position, uint32_t bytes, orvFileError error);
    bool SameGame(const HostCardStat& stat) const;
    int32_t DataOffset(const HostCardFileInfo& file, int32_t* length);
    void Scan(Search* search, IOrvDrive::DirectoryInfo* info);
    void CloseSearch(orvDriveSearch* search);

    // Steps of the operations.
    void InitializeMounted(int32_t result);
    void OpenStep(int32_t result);
    void OpenFail();
    void CloseStep(int32_t result);
    void TransferStep(int32_t result);
    void FindMounted(int32_t result);
    void DestroyStep(int32_t result);
    void FormatStep(int32_t result);

    static void OnCardStep(int32_t channel, int32_t result);
    static void OnAttach(int32_t channel, int32_t result);
    static void OnDetach(int32_t channel, int32_t result);

    // Operation record.
    Operation m_Operation = OP_INITIALIZE;
    Step m_Step = nullptr;
    int32_t m_Phase = 0;
    int32_t m_OperationResult = 1;
    int32_t m_Channel = -1;
    uint32_t m_CreationSize = ~0u;
    int32_t m_MountCount = 0;
    uint32_t m_MountEpoch = 0;
    bool m_OperationMount = false;
    void* m_WorkArea = nullptr;
    uint8_t* m_HeaderBlock = nullptr;  // waiting to be freed (allocator 1)

    Step m_MountCallback = nullptr;
    int32_t m_MountFlags = 0;
    int32_t m_MountStep = 0;
    bool m_WasMounted = false;

    FileSlot m_Slots[FILE_SLOTS];

    // Parameters of the running operation.
    char m_FileName[PATH_NAME_MAX + 1] = {};
    orvFileOpenFlags m_Flags = orvFileOpen_Existing;
    bool m_WriteAccess = false;
    orvFileHandle* m_Handle = nullptr;
    unsigned int* m_Size = nullptr;
    uint32_t m_OpenCreationSize = 0;
    uint32_t m_HeaderSize = 0;
    orvGcnMemcardHeaderStatus m_StatusTemplate{};
    bool m_HeaderOk = false;
    FileSlot* m_Slot = nullptr;
    uint32_t m_Position = 0;
    uint32_t m_CallerPosition = 0;  // the transfer's position as the caller gave it
    uint8_t* m_Buffer = nullptr;
    uint32_t m_Bytes = 0;
    unsigned int* m_Done = nullptr;
    IOrvDrive::DirectoryInfo* m_Info = nullptr;
    orvDriveSearch* m_Search = nullptr;
    char m_Pattern[PATH_NAME_MAX + 1] = {};
};
