/*
 * Serves file operations by trading one message each way with a host, one operation at a time. An
 * entry point packs its arguments into m_Parameters and passes them to Begin, which sends at once
 * or waits for the connection; the channel's callbacks then hand the reply to Apply, which writes
 * the caller's outputs. The caller polls CheckForCompletion, which also watches the connect
 * timeout and frees the drive for the next operation. Results are 0 for busy, 1 for finished, 2
 * for pending, 3 for failed and 4 for partly done. Request and reply share m_Buffer, so nothing
 * new may start while a send is in flight.
 */
#include "orvRemoteDrive.h"

#include <cstdio>
#include <cstring>

#include "orvTime.h"

namespace {

// 256 MiB, a fixed figure: the protocol has no command that asks the host for its free space.
constexpr uint32_t kFreeSpace = 268435456;
constexpr uint32_t kSectorSize = 512;

}  // namespace

// Milliseconds an operation waits for the connection. The test is strictly greater, so 5,000
// elapsed still waits and 5,001 gives up.
unsigned int orvFileSystem::s_RemoteDriveConnectTimeout = 5000;

// Gives null in *out when no channel can be made, so the caller has to test it.
void orvRemoteDriveFactory(orvDrive** out, orvFileSystem* fileSystem, const char* name, int allocator) {
    if (!out) return;
    *out = nullptr;
    IOrvDbgComChannel* channel = nullptr;
    orvDbgComTargetCreateChannel(orvRemoteDrive::CHANNEL, &channel, allocator);
    if (!channel) return;
    *out = new (allocator) orvRemoteDrive(fileSystem, name, channel);
    // The drive took its own reference in its constructor; this drops the one from the creation.
    channel->Release();
}

// The medium starts as state 1 and becomes 0 once Initialize, or the wait it started, finds the
// connection. The time service started here is ended in the destructor.
orvRemoteDrive::orvRemoteDrive(orvFileSystem* fileSystem, const char* name, IOrvDbgComChannel* channel)
    : orvDrive(fileSystem, name), m_Channel(channel) {
    m_MediaInfo.state = 1;
    m_MediaInfo.freeBytes = kFreeSpace;
    m_MediaInfo.sectorSize = kSectorSize;
    std::snprintf(m_MediaInfo.name, sizeof(m_MediaInfo.name), "%s", m_Name);
    orvTimeInitialize();
    m_Channel->AddRef();
    m_Channel->Attach();
    orvFileSystem::s_ServiceDebugCommunication = true;
}

orvRemoteDrive::~orvRemoteDrive() {
    // Detach comes before Release, since the release may drop the last reference to the channel.
    m_Channel->Detach();
    m_Channel->Release();
    orvTimeTerminate();
}

// Asks the channel afresh on each call; no connection state is cached here.
bool orvRemoteDrive::Connected() {
    int status = 0;
    m_Channel->GetConnectionStatus(&status, 0);
    return status == ORV_DBGCOM_CONNECTED;
}

// Accepts up to 259 characters plus the zero. A longer name is refused rather than cut, since a
// cut name could match another file. With the skip, "\data\a.bin" is copied as "data\a.bin"; a
// second leading backslash would stay.
bool orvRemoteDrive::CopyName(char* out, const char* name, bool skipLeadingBackslash) {
    if (!name) name = "";
    if (skipLeadingBackslash && name[0] == '\\') ++name;
    size_t length = std::strlen(name);
    if (length >= ORV_REMOTE_NAME_FIELD) return false;
    std::memcpy(out, name, length + 1);
    return true;
}

int orvRemoteDrive::Begin(Operation operation, const Parameters& parameters) {
    m_Operation = operation;
    m_Parameters = parameters;
    // Set to pending before Send, because Send may settle m_Result itself, for example for a
    // request that cannot be built. Setting it afterwards would wipe out that result.
    m_Result = 2;
    if (Connected()) {
        Send();
    } else {
        m_WaitStart = orvTimeGetMilliseconds();
        m_Waiting = true;
    }
    return m_Result;
}

// When connected this needs no message: it returns 1 and leaves m_Operation at Op_None. Otherwise
// it waits like the other operations, but a wait that times out still ends as 1, with media state
// 1 and orvFileError_NoMedium as the signs of failure.
int orvRemoteDrive::Initialize() {
    if (m_Operation != Op_None) return 0;
    if (Connected()) {
        m_MediaInfo.state = 0;
        m_LastError = orvFileError_None;
        return 1;
    }
    return Begin(Op_Initialize, Parameters{});
}

// The name is copied, but handle and size are kept as pointers and written when the reply arrives,
// so they must stay valid until the operation ends. A name that is too long fails before Begin,
// which leaves the drive free.
int orvRemoteDrive::OpenFile(const char* name, orvFileOpenFlags flags, bool writeAccess, orvFileHandle* handle,
                             unsigned int* size) {
    if (m_Operation != Op_None) return 0;
    Parameters p{};
    if (!CopyName(p.name, name, true)) {
        SetError(orvFileError_NotFound, "File name too long for the host server\n");
        return 3;
    }
    p.flags = flags;
    p.writeAccess = writeAccess;
    p.handle = handle;
    p.size = size;
    return Begin(Op_Open, p);
}

// The archive flag and the offset pointer are ignored: the file opens like any other and *offset
// keeps its value.
int orvRemoteDrive::OpenCacheFile(const char* name, orvFileOpenFlags flags, bool writeAccess, bool, unsigned int*,
                                  orvFileHandle* handle, unsigned int* size) {
    return OpenFile(name, flags, writeAccess, handle, size);
}

// Only the pointer is stored. *handle is read when Send builds the request, which may be after a
// wait for the connection.
int orvRemoteDrive::CloseFile(orvFileHandle* handle) {
    if (m_Operation != Op_None) return 0;
    Parameters p{};
    p.handle = handle;
    return Begin(Op_Close, p);
}

int orvRemoteDrive::DestroyFile(const char* name) {
    if (m_Operation != Op_None) return 0;
    Parameters p{};
    if (!CopyName(p.name, name, true)) {
        SetError(orvFileError_NotFound, "File name too long for the host server\n");
        return 3;
    }
    return Begin(Op_Destroy, p);
}

// The buffer must stay valid until the operation ends, as Apply copies into it from the reply. The
// memory space argument is not used.
int orvRemoteDrive::ReadFile(orvFileHandle* handle, unsigned int position, void* buffer, unsigned int bytes,
                             unsigned int* done, orvMemorySpace) {
    if (m_Operation != Op_None) return 0;
    Parameters p{};
    p.handle = handle;
    p.position = position;
    p.buffer = buffer;
    p.bytes = bytes;
    p.done = done;
    return Begin(Op_Read, p);
}

int orvRemoteDrive::WriteFile(orvFileHandle* handle, unsigned int position, const void* buffer, unsigned int bytes,
                              unsigned int* done, unsigned int* size, orvMemorySpace) {
    if (m_Operation != Op_None) return 0;
    Parameters p{};
    p.handle = handle;
    p.position = position;
    p.source = buffer;
    p.bytes = bytes;
    p.done = done;
    p.size = size;
    return Begin(Op_Write, p);
}

// Clearing *search first means that a find that fails leaves no search behind. Unlike file names,
// the pattern keeps its leading backslash.
int orvRemoteDrive::FindFirst(const char* pattern, IOrvDrive::DirectoryInfo* info, orvDriveSearch* search) {
    if (m_Operation != Op_None) return 0;
    *search = orvDriveSearch_None;
    Parameters p{};
    if (!CopyName(p.name, pattern, false)) {
        SetError(orvFileError_NotFound, "Search pattern too long for the host server\n");
        return 3;
    }
    p.info = info;
    p.search = search;
    return Begin(Op_FindFirst, p);
}

int orvRemoteDrive::FindNext(orvDriveSearch* search, IOrvDrive::DirectoryInfo* info) {
    if (m_Operation != Op_None) return 0;
    Parameters p{};
    p.info = info;
    p.search = search;
    return Begin(Op_FindNext, p);
}

int orvRemoteDrive::FindCloseX(orvDriveSearch* search) {
    if (m_Operation != Op_None) return 0;
    Parameters p{};
    p.search = search;
    return Begin(Op_FindClose, p);
}

// Builds the message for m_Operation, called from Begin or, after a wait, from CheckForCompletion.
// The receive is queued before the send, so that a quick reply finds a receive waiting for it.
void orvRemoteDrive::Send() {
    // A reference, not a copy: the p.sent value cut by the encoders has to be there for Apply.
    Parameters& p = m_Parameters;
    // The host's handles are kept one up, so that its handle 0 is not taken for "no handle".
    auto hostHandle = [&] { return static_cast<uint32_t>(p.handle ? *p.handle - 1 : ORV_REMOTE_FAILURE); };
    // Search handles go out unshifted; a null pointer becomes 0xFFFFFFFF.
    auto hostSearch = [&] { return static_cast<uint32_t>(p.search ? *p.search : ORV_REMOTE_FAILURE); };
    orvRemoteMessage m{0, 0};
    switch (m_Operation) {
        case Op_Open:
            m_Command = orvRemoteCommand_Open;
            m = orvRemoteEncodeOpen(m_Buffer, p.name, p.flags, p.writeAccess);
            break;
        case Op_Close:
            m_Command = orvRemoteCommand_Close;
            m = orvRemoteEncodeClose(m_Buffer, hostHandle());
            break;
        case Op_Destroy:
            m_Command = orvRemoteCommand_Destroy;
            m = orvRemoteEncodeDestroy(m_Buffer, p.name);
            break;
        case Op_Read:
            m_Command = orvRemoteCommand_Read;
            // The encoder cuts this to one message: of 50,000 bytes asked, p.sent becomes 30,720
            // while p.bytes stays 50,000.
            p.sent = p.bytes;
            m = orvRemoteEncodeRead(m_Buffer, hostHandle(), p.position, &p.sent);
            break;
        case Op_Write:
            m_Command = orvRemoteCommand_Write;
            p.sent = p.bytes;
            m = orvRemoteEncodeWrite(m_Buffer, hostHandle(), p.position, p.source, &p.sent);
            break;
        case Op_FindFirst:
            m_Command = orvRemoteCommand_FindFirst;
            m = orvRemoteEncodeFindFirst(m_Buffer, p.name);
            break;
        case Op_FindNext:
            m_Command = orvRemoteCommand_FindNext;
            m = orvRemoteEncodeFindNext(m_Buffer, hostSearch());
            break;
        case Op_FindClose:
            m_Command = orvRemoteCommand_FindClose;
            m = orvRemoteEncodeFindClose(m_Buffer, hostSearch());
            break;
        default:
            return;
    }
    // Ends the operation without touching the channel, so no callback will follow.
    if (m.requestBytes == 0) {
        Finish(3, orvFileError_NotFound, "Name too long for the host server\n");
        return;
    }
    // The reply overwrites the request in the same buffer. The mark goes up before the send, so
    // that a channel completing inside the call leaves it down.
    m_Channel->ReceiveAsync(m_Buffer, m.replyBytes, this);
    m_InFlight = true;
    m_Channel->SendAsync(m_Buffer, m.requestBytes, this);
}

// A good send does not end the operation, the reply does. It only tells that the channel has
// finished reading m_Buffer.
void orvRemoteDrive::OnSendComplete(bool ok) {
    m_InFlight = false;
    if (!ok) ProcessError();
}

void orvRemoteDrive::OnReceiveComplete(bool ok, unsigned int bytesReceived) {
    if (!ok) {
        ProcessError();
        return;
    }
    // A reply for an operation that has already ended (failed or timed out) is dropped.
    if (m_Operation == Op_None || m_Result != 2 || m_Waiting) return;
    // The count is capped at the buffer size because the decoder derives the extent of the data
    // from it.
    Apply(bytesReceived < sizeof(m_Buffer) ? bytesReceived : sizeof(m_Buffer));
}

// The text is used only for result 3; other results just store the error code.
void orvRemoteDrive::Finish(int result, orvFileError error, const char* text) {
    m_Result = result;
    if (result == 3) {
        SetError(error, text);
    } else {
        m_LastError = error;
    }
}

void orvRemoteDrive::Apply(unsigned int received) {
    orvRemoteReply reply;
    // Checked against m_Command, not m_Operation, as the two number their values differently: open
    // is 2 as an operation and 0 on the wire. A malformed reply is handled like a lost connection.
    if (!orvRemoteDecodeReply(m_Command, m_Buffer, received, &reply)) {
        ProcessError();
        return;
    }
    Parameters& p = m_Parameters;
    char text[ERROR_TEXT_MAX + 1];
    auto entry = [&] {
        if (!p.info) return;
        p.info->type = static_cast<int32_t>(reply.word2);
        // Entry names longer than the record's field are cut to fit it.
        const size_t n = strnlen(reply.name, sizeof(p.info->name) - 1);
        std::memcpy(p.info->name, reply.name, n);
        p.info->name[n] = '\0';
    };
    switch (m_Operation) {
        case Op_Open:
            if (p.size) *p.size = reply.word2;
            if (reply.word1 == ORV_REMOTE_FAILURE) {
                std::snprintf(text, sizeof(text), "Failed to open file [ %s ] on host server\n", p.name);
                Finish(3, orvFileError_NotFound, text);
                return;
            }
            // Host handle 0 is stored as 1, and hostHandle in Send takes the one off again.
            if (p.handle) *p.handle = static_cast<orvFileHandle>(reply.word1) + 1;
            Finish(1, orvFileError_None);
            return;
        case Op_Close:
            Finish(1, orvFileError_None);
            return;
        case Op_Destroy:
            if (reply.word1 != 0) {
                Finish(3, orvFileError_NotFound, "Failed to destroy file  on host server\n");
                return;
            }
            Finish(1, orvFileError_None);
            return;
        // A read of 50,000 bytes gets 30,720 first and ends as 4; the caller asks again for the
        // other 19,280, which ends as 1. A short reply also gives 4, so the missing bytes are
        // asked for again.
        case Op_Read: {
            // Never more than was asked of the host, nor than arrived.
            uint32_t n = reply.dataBytes < p.sent ? reply.dataBytes : p.sent;
            if (n) std::memcpy(p.buffer, reply.data, n);
            if (p.done) *p.done = n;
            // A reply without data ends the read, which would otherwise be asked again forever.
            Finish(n > 0 && n < p.bytes ? 4 : 1, orvFileError_None);
            return;
        }
        case Op_Write: {
            // The host's count is held to what was sent, so the caller cannot advance past its own
            // data.
            uint32_t n = reply.word1 < p.sent ? reply.word1 : p.sent;
            if (p.done) *p.done = n;
            if (p.size) *p.size = reply.word2;
            Finish(n > 0 && n < p.bytes ? 4 : 1, orvFileError_None);
            return;
        }
        case Op_FindFirst:
            if (reply.word1 == ORV_REMOTE_FAILURE) {
                std::snprintf(text, sizeof(text), "FindFirst [ %s ] failed on host server.\n", p.name);
                Finish(3, orvFileError_NotFound, text);
                return;
            }
            if (p.search) *p.search = reply.word1;
            entry();
            Finish(1, orvFileError_None);
            return;
        case Op_FindNext:
            // There is no separate result for the end of a listing: a failure word gives 3 with
            // orvFileError_NotFound.
            if (reply.word1 == ORV_REMOTE_FAILURE) {
                Finish(3, orvFileError_NotFound, "FindNext [  ] failed on host server.\n");
                return;
            }
            entry();
            Finish(1, orvFileError_None);
            return;
        case Op_FindClose:
            if (reply.word1 == ORV_REMOTE_FAILURE) {
                Finish(3, orvFileError_NotFound, "FindClose [  ] failed on host server.\n");
                return;
            }
            // Reset on success only; after a failed close *search keeps its value.
            if (p.search) *p.search = orvDriveSearch_None;
            Finish(1, orvFileError_None);
            return;
        default:
            return;
    }
}

// Marks the medium as gone even when idle. A running operation fails with 3, except Op_Initialize,
// which ends as 1 and reports through m_LastError and the media state.
void orvRemoteDrive::ProcessError() {
    m_MediaInfo.state = 1;
    if (m_Operation == Op_None) return;
    if (m_Operation == Op_Initialize) {
        m_Result = 1;
        m_LastError = orvFileError_NoMedium;
        return;
    }
    Finish(3, orvFileError_NoMedium, "Lost the connection to the host server\n");
}

// The one place that returns the drive to Op_None. Until it has given a result other than 2, the
// entry points answer 0.
int orvRemoteDrive::CheckForCompletion() {
    if (m_Result == 2 && m_Waiting) {
        if (Connected()) {
            m_Waiting = false;
            m_ConnectionErrorReported = false;
            if (m_Operation == Op_Initialize) {
                m_MediaInfo.state = 0;
                m_LastError = orvFileError_None;
                m_Result = 1;
            } else {
                // The request is built only now, from the parameters Begin saved. Send may settle
                // the result at once, so m_Result is looked at again below.
                Send();
            }
        } else if (orvTimeGetMilliseconds() - m_WaitStart > orvFileSystem::s_RemoteDriveConnectTimeout) {
            m_Waiting = false;
            ProcessError();
            // ProcessError has already chosen the result and the code. Passing m_LastError back
            // keeps that code and replaces the text with one that names the cause.
            SetError(m_LastError, "orvFileSystem: Could not connect to Orvanic File Server on host\n");
            orvFileSystem::s_RemoteDriveAvailable = false;
            m_ConnectionErrorReported = true;
        }
    }
    // A settled result is held back while the send is in flight, because the next request would
    // overwrite the buffer the channel is still reading.
    if (m_Result == 2 || m_InFlight) return 2;
    m_Operation = Op_None;
    return m_Result;
}
