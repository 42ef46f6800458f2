// The remote drive's wire format: one request message and one reply message per operation, every
// word 32-bit little-endian, names zero-terminated in 260-byte fields. Requests are built in the
// drive's message buffer; replies are checked against the request's command and size before any
// field is used.
#pragma once
#include <cstdint>

enum orvRemoteCommand : uint32_t {
    orvRemoteCommand_Open = 0,
    orvRemoteCommand_Close = 1,
    orvRemoteCommand_Destroy = 2,
    orvRemoteCommand_Read = 3,
    orvRemoteCommand_Write = 4,
    orvRemoteCommand_FindFirst = 5,
    orvRemoteCommand_FindNext = 6,
    orvRemoteCommand_FindClose = 7,
};

constexpr unsigned int ORV_REMOTE_NAME_FIELD = 260;
constexpr unsigned int ORV_REMOTE_DATA_HEADER = 16;  // before the data of a read reply or a write request
constexpr unsigned int ORV_REMOTE_MAX_DATA = 30720;  // bytes of one read or write message
constexpr unsigned int ORV_REMOTE_BUFFER_SIZE = ORV_REMOTE_DATA_HEADER + ORV_REMOTE_MAX_DATA;
constexpr uint32_t ORV_REMOTE_FAILURE = 0xFFFFFFFFu;

// A request ready to send: its size and the size of the reply to receive (for a read, the
// largest reply). Size 0: the request cannot be built (a name that does not fit its field).
struct orvRemoteMessage {
    unsigned int requestBytes;
    unsigned int replyBytes;
};

// The request builders write into a buffer of ORV_REMOTE_BUFFER_SIZE bytes.
orvRemoteMessage orvRemoteEncodeOpen(unsigned char* buffer, const char* name, int32_t flags, bool writeAccess);
orvRemoteMessage orvRemoteEncodeClose(unsigned char* buffer, uint32_t hostHandle);
// Every '/' of the name is sent as '\'.
orvRemoteMessage orvRemoteEncodeDestroy(unsigned char* buffer, const char* name);
// The count is cut to ORV_REMOTE_MAX_DATA; *count receives what was asked of the host.
orvRemoteMessage orvRemoteEncodeRead(unsigned char* buffer, uint32_t hostHandle, uint32_t position, uint32_t* count);
// As for reads; the data is copied into the message.
orvRemoteMessage orvRemoteEncodeWrite(unsigned char* buffer, uint32_t hostHandle, uint32_t position, const void* data,
                                      uint32_t* count);
orvRemoteMessage orvRemoteEncodeFindFirst(unsigned char* buffer, const char* pattern);
orvRemoteMessage orvRemoteEncodeFindNext(unsigned char* buffer, uint32_t findHandle);
orvRemoteMessage orvRemoteEncodeFindClose(unsigned char* buffer, uint32_t findHandle);

// A reply as checked. The words are the reply's fields after the command, in order; for a read,
// data and dataBytes give the bytes received (never more than arrived after the header); for a
// find, name is the entry name copied with its length bounded.
struct orvRemoteReply {
    uint32_t word1;
    uint32_t word2;
    const unsigned char* data;
    uint32_t dataBytes;
    char name[ORV_REMOTE_NAME_FIELD];
};

// False when the reply is malformed: its command is not the request's, its size differs from the
// command's reply size, or (for a read) it is shorter than its header.
bool orvRemoteDecodeReply(uint32_t command, const unsigned char* buffer, unsigned int received, orvRemoteReply* reply);

// Reply sizes by command (a read reply: the header; its data follows).
unsigned int orvRemoteReplyBytes(uint32_t command);
