// The drive "REMOTEDRIVE:": files served by a file server on a development host over a
// debug-communication channel. Every operation is one request and one reply on the channel;
// reads and writes move at most 30,720 bytes per message, the drive base asking again for the
// rest. Without a channel (the program's own case) the factory gives no drive.
#pragma once

#include "orvDbgCom.h"
#include "orvDrive.h"
#include "orvRemoteProtocol.h"

void orvRemoteDriveFactory(orvDrive** out, orvFileSystem* fileSystem, const char* name, int allocator);

class orvRemoteDrive final : public orvDrive,
                             public IOrvDbgComChannelSendCallback,
                             public IOrvDbgComChannelReceiveCallback {
public:
    static constexpr unsigned int CHANNEL = 0xE123;

    enum Operation : int32_t {
        Op_None = 0,
        Op_Initialize,
        Op_Open,
        Op_Close,
        Op_Write,
        Op_Read,
        Op_Destroy,
        Op_FindFirst,
        Op_FindNext,
        Op_FindClose,
    };

    orvRemoteDrive(orvFileSystem* fileSystem, const char* name, IOrvDbgComChannel* channel);
    ~orvRemoteDrive() override;

    void AddRef() override { orvDrive::AddRef(); }
    void Release() override { orvDrive::Release(); }

    unsigned int GetCapabilities() override { return m_Capabilities; }
    int Initialize() override;
    int OpenFile(const char* name, orvFileOpenFlags flags, bool writeAccess, orvFileHandle* handle,
                 unsigned int* size) override;
    int OpenCacheFile(const char* name, orvFileOpenFlags flags, bool writeAccess, bool inArchive, unsigned int* offset,
                      orvFileHandle* handle, unsigned int* size) override;
    int CloseFile(orvFileHandle* handle) override;
    int DestroyFile(const char* name) override;
    int ReadFile(orvFileHandle* handle, unsigned int position, void* buffer, unsigned int bytes, unsigned int* done,
                 orvMemorySpace space) override;
    int WriteFile(orvFileHandle* handle, unsigned int position, const void* buffer, unsigned int bytes,
                  unsigned int* done, unsigned int* size, orvMemorySpace space) override;
    int FindFirst(const char* pattern, IOrvDrive::DirectoryInfo* info, orvDriveSearch* search) override;
    int FindNext(orvDriveSearch* search, IOrvDrive::DirectoryInfo* info) override;
    int FindCloseX(orvDriveSearch* search) override;
    int CheckForCompletion() override;

    void OnSendComplete(bool ok) override;
    void OnReceiveComplete(bool ok, unsigned int bytesReceived) override;

    Operation GetOperation() const { return m_Operation; }

private:
    struct Parameters {
        char name[ORV_REMOTE_NAME_FIELD];
        orvFileOpenFlags flags;
        bool writeAccess;
        orvFileHandle* handle;
        orvDriveSearch* search;
        void* buffer;
        const void* source;
        unsigned int position;
        unsigned int bytes;  // asked by the caller
        unsigned int sent;   // asked of the host in this message
        unsigned int* done;
        unsigned int* size;
        IOrvDrive::DirectoryInfo* info;
    };

    bool Connected();
    // Records the operation and sends it now or waits for the connection; the step result.
    int Begin(Operation operation, const Parameters& parameters);
    void Send();
    void Apply(unsigned int received);
    void ProcessError();
    void Finish(int result, orvFileError error, const char* text = "");
    // Copies a name, one leading backslash skipped when asked; false when it does not fit.
    static bool CopyName(char* out, const char* name, bool skipLeadingBackslash);

    unsigned int m_Capabilities = 3;
    Operation m_Operation = Op_None;
    bool m_InFlight = false;
    IOrvDbgComChannel* m_Channel;  // referenced
    int m_Result = 1;
    unsigned int m_WaitStart = 0;
    bool m_Waiting = false;
    bool m_ConnectionErrorReported = false;
    uint32_t m_Command = 0;
    Parameters m_Parameters{};
    unsigned char m_Buffer[ORV_REMOTE_BUFFER_SIZE];
};
