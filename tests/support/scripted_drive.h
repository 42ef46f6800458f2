// A drive over in-memory files whose steps follow a script: each operation may be made busy (0),
// left pending for some polls (2), failed with a chosen error (3), or cut to the drive's
// granularity (4); every transfer is logged. Used by the file-system tests and benchmarks, and by
// the tests of drives built on the same base.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "orvDrive.h"

class ScriptedDrive final : public orvDrive {
public:
    enum Op {
        OpInitialize,
        OpOpen,
        OpClose,
        OpRead,
        OpWrite,
        OpFormat,
        OpDestroyFile,
        OpFindFirst,
        OpFindNext,
        OpFindClose,
        OpPoll,  // CheckForCompletion
        OpCount
    };

    // One scripted answer for the next call of an operation.
    // result 0: busy, nothing happens; 3: fails with `error`; 2: goes pending for `polls` polls
    // and then does its work. On OpPoll: 3 fails the operation in flight, 0 or 2 keeps it pending
    // one more poll.
    struct Step {
        int result;
        orvFileError error = orvFileError_Hardware;
        int polls = 1;
    };

    struct Transfer {
        char kind;  // 'R' read, 'W' write
        orvFileHandle handle;
        unsigned int position;
        unsigned int bytes;
        bool operator==(const Transfer&) const = default;
    };

    ScriptedDrive(orvFileSystem* fileSystem, const char* name);
    ~ScriptedDrive() override;

    // The factory the file system calls; runs s_OnCreate on every new drive.
    static void Factory(orvDrive** out, orvFileSystem* fileSystem, const char* name, int allocator);
    // Makes "DVD:" and the "MEMCARDCHANNEL?:" names scripted drives.
    static void Install();
    static void Uninstall();
    static std::function<void(ScriptedDrive&)> s_OnCreate;
    static int s_Alive;
    static ScriptedDrive* s_Last;  // the newest live drive

    // Files by their stored name (drive-relative, backslashes).
    void AddFile(const std::string& name, std::vector<uint8_t> bytes);
    // A file of `size` bytes whose byte i is PatternByte(i).
    void AddPatternFile(const std::string& name, unsigned int size);
    static uint8_t PatternByte(unsigned int i) { return static_cast<uint8_t>((i * 7u + (i >> 8)) & 0xFF); }
    const std::vector<uint8_t>* FileData(const std::string& name) const;

    void Script(Op op, std::initializer_list<Step> steps);
    // Every operation that is not scripted stays pending for this many polls (0: done at once).
    int latency = 0;
    unsigned int sectorSize = 0;
    unsigned int capabilities = 6;
    bool keepLog = true;

    std::vector<Transfer> transfers;
    std::vector<Op> history;  // every operation called, polls left out
    int calls[OpCount] = {};
    int OpenHandles() const;
    // The operation in flight completes at the next poll.
    void FinishPendingSoon() {
        if (m_Pending) m_PendingPolls = 1;
    }
    int OpenSearches() const { return static_cast<int>(m_Searches.size()); }

    unsigned int GetCapabilities() override { return capabilities; }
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
    int CheckForCompletion() override;

private:
    struct Search {
        std::string pattern;
        std::string after;  // names already given, in order
    };

    // Applies the script or the latency to an operation whose work is `work`.
    template <class Work>
    int Run(Op op, Work work);
    std::vector<uint8_t>* DataOf(orvFileHandle handle);
    int NextMatch(orvDriveSearch* search, IOrvDrive::DirectoryInfo* info);

    std::map<std::string, std::vector<uint8_t>> m_Files;
    std::vector<std::string> m_Slots;  // handle - 1 -> file name ("" free)
    std::set<Search*> m_Searches;
    std::deque<Step> m_Script[OpCount];
    std::function<int()> m_Pending;
    int m_PendingPolls = 0;
};
