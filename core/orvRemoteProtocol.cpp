/*
 * Turns drive operations into byte messages and checks the bytes that come back. Each encoder
 * writes the command word, then its arguments at fixed offsets, and returns the request size with
 * the reply size to expect. The decoder takes the same command, rejects a reply that does not
 * match it, and only then fills in the neutral reply structure. Both sides take their fixed sizes
 * from one table, so a change of layout has to be made there, in the encoder and in the decoder
 * together.
 */
#include "orvRemoteProtocol.h"

#include <cstring>

#include "byte_order.h"

namespace {

// Copies a name into its field; false when it does not fit with its zero.
bool PutName(unsigned char* field, const char* name, bool backslashes) {
    // Null is sent as an empty name.
    if (!name) name = "";
    size_t length = std::strlen(name);
    if (length >= ORV_REMOTE_NAME_FIELD) return false;
    // The whole field is cleared because the buffer may still hold an earlier reply, whose bytes
    // would otherwise go out after the name.
    std::memset(field, 0, ORV_REMOTE_NAME_FIELD);
    for (size_t i = 0; i < length; ++i) field[i] = static_cast<unsigned char>(backslashes && name[i] == '/' ? '\\' : name[i]);
    return true;
}

// Stops after 259 bytes even if the field has no zero, so the result is terminated whatever the
// host sent.
void GetName(char* out, const unsigned char* field) {
    size_t length = 0;
    while (length < ORV_REMOTE_NAME_FIELD - 1 && field[length]) ++length;
    std::memcpy(out, field, length);
    out[length] = '\0';
}

uint32_t Cut(uint32_t count) { return count < ORV_REMOTE_MAX_DATA ? count : ORV_REMOTE_MAX_DATA; }

}  // namespace

// Sizes count the command word: 4 is the command alone, 8 adds one word and 12 adds two. A find
// reply is 12 + 260 = 272 bytes. 0 marks an unknown command, which the decoder rejects.
unsigned int orvRemoteReplyBytes(uint32_t command) {
    switch (command) {
        case orvRemoteCommand_Open: return 12;
        case orvRemoteCommand_Close: return 4;
        case orvRemoteCommand_Destroy: return 8;
        case orvRemoteCommand_Read: return ORV_REMOTE_DATA_HEADER;
        case orvRemoteCommand_Write: return 12;
        case orvRemoteCommand_FindFirst:
        case orvRemoteCommand_FindNext: return 12 + ORV_REMOTE_NAME_FIELD;
        case orvRemoteCommand_FindClose: return 8;
        default: return 0;
    }
}

orvRemoteMessage orvRemoteEncodeOpen(unsigned char* buffer, const char* name, int32_t flags, bool writeAccess) {
    WriteLE32(buffer, orvRemoteCommand_Open);
    WriteLE32(buffer + 4, static_cast<uint32_t>(flags));
    WriteLE32(buffer + 8, writeAccess ? 1 : 0);
    // The words before the name are already written when it is refused; the zero sizes tell the
    // caller not to send them.
    if (!PutName(buffer + 12, name, false)) return {0, 0};
    return {12 + ORV_REMOTE_NAME_FIELD, orvRemoteReplyBytes(orvRemoteCommand_Open)};
}

orvRemoteMessage orvRemoteEncodeClose(unsigned char* buffer, uint32_t hostHandle) {
    WriteLE32(buffer, orvRemoteCommand_Close);
    WriteLE32(buffer + 4, hostHandle);
    return {8, orvRemoteReplyBytes(orvRemoteCommand_Close)};
}

orvRemoteMessage orvRemoteEncodeDestroy(unsigned char* buffer, const char* name) {
    WriteLE32(buffer, orvRemoteCommand_Destroy);
    if (!PutName(buffer + 4, name, true)) return {0, 0};
    return {4 + ORV_REMOTE_NAME_FIELD, orvRemoteReplyBytes(orvRemoteCommand_Destroy)};
}

// For 50,000 bytes asked, *count becomes 30,720 and the reply may take 30,736 bytes, exactly
// ORV_REMOTE_BUFFER_SIZE.
orvRemoteMessage orvRemoteEncodeRead(unsigned char* buffer, uint32_t hostHandle, uint32_t position, uint32_t* count) {
    *count = Cut(*count);
    WriteLE32(buffer, orvRemoteCommand_Read);
    WriteLE32(buffer + 4, hostHandle);
    WriteLE32(buffer + 8, position);
    WriteLE32(buffer + 12, *count);
    return {ORV_REMOTE_DATA_HEADER, ORV_REMOTE_DATA_HEADER + *count};
}

orvRemoteMessage orvRemoteEncodeWrite(unsigned char* buffer, uint32_t hostHandle, uint32_t position, const void* data,
                                      uint32_t* count) {
    *count = Cut(*count);
    WriteLE32(buffer, orvRemoteCommand_Write);
    WriteLE32(buffer + 4, hostHandle);
    WriteLE32(buffer + 8, position);
    WriteLE32(buffer + 12, *count);
    // With a count of 0 the data pointer is not touched, so it may be null.
    if (*count) std::memcpy(buffer + ORV_REMOTE_DATA_HEADER, data, *count);
    return {ORV_REMOTE_DATA_HEADER + *count, orvRemoteReplyBytes(orvRemoteCommand_Write)};
}

orvRemoteMessage orvRemoteEncodeFindFirst(unsigned char* buffer, const char* pattern) {
    WriteLE32(buffer, orvRemoteCommand_FindFirst);
    if (!PutName(buffer + 4, pattern, false)) return {0, 0};
    return {4 + ORV_REMOTE_NAME_FIELD, orvRemoteReplyBytes(orvRemoteCommand_FindFirst)};
}

orvRemoteMessage orvRemoteEncodeFindNext(unsigned char* buffer, uint32_t findHandle) {
    WriteLE32(buffer, orvRemoteCommand_FindNext);
    WriteLE32(buffer + 4, findHandle);
    return {8, orvRemoteReplyBytes(orvRemoteCommand_FindNext)};
}

orvRemoteMessage orvRemoteEncodeFindClose(unsigned char* buffer, uint32_t findHandle) {
    WriteLE32(buffer, orvRemoteCommand_FindClose);
    WriteLE32(buffer + 4, findHandle);
    return {8, orvRemoteReplyBytes(orvRemoteCommand_FindClose)};
}

// The reply is cleared first, so after a false return, or for words the command does not carry,
// the fields are zero.
bool orvRemoteDecodeReply(uint32_t command, const unsigned char* buffer, unsigned int received, orvRemoteReply* reply) {
    *reply = orvRemoteReply{};
    const unsigned int expected = orvRemoteReplyBytes(command);
    // The length is tested before the command word is read, so a reply under 4 bytes is not looked
    // into.
    if (expected == 0 || received < 4 || ReadLE32(buffer) != command) return false;
    if (command == orvRemoteCommand_Read) {
        if (received < ORV_REMOTE_DATA_HEADER) return false;
        uint32_t n = ReadLE32(buffer + 4);
        uint32_t arrived = received - ORV_REMOTE_DATA_HEADER;
        // Points into the caller's buffer, so the data has to be copied out before the next
        // request is built there.
        reply->data = buffer + ORV_REMOTE_DATA_HEADER;
        // A header that claims 1,000 bytes when 600 arrived gives 600.
        reply->dataBytes = n < arrived ? n : arrived;
        return true;
    }
    // The exact size is required, so the fixed offsets read below lie within the bytes received.
    if (received != expected) return false;
    if (expected >= 8) reply->word1 = ReadLE32(buffer + 4);
    if (expected >= 12) reply->word2 = ReadLE32(buffer + 8);
    if (command == orvRemoteCommand_FindFirst || command == orvRemoteCommand_FindNext) GetName(reply->name, buffer + 12);
    return true;
}
