// The movie player's read buffer: a ring of the movie file's bytes, refilled by large
// asynchronous reads whenever little is left unread in it.
#pragma once
#include <cstdint>

#include "orvFileSystem.h"

class MovieReadBuffer final : public orvRefCount, public IOrvFileCompletionCallback {
public:
    static constexpr unsigned int kCapacity = 614400;
    static constexpr unsigned int kRefillThreshold = 327680;

    ORV_IMPLEMENT_REFCOUNT

    // Allocates the ring from `allocator` and opens the file; IsFailed tells when either fails.
    MovieReadBuffer(const char* name, unsigned int capacity, unsigned int threshold);
    ~MovieReadBuffer() override;

    // Copies `bytes` out of the ring when that many are there; false (nothing taken) otherwise.
    bool ReadData(void* destination, unsigned int bytes);
    // Empties the ring and reads again from the file's start. A read in flight now is thrown
    // away when it completes.
    void Reset();
    bool IsFileReadOutstanding() const { return m_ReadOutstanding; }
    // The player lets the buffer go: completions still in flight change nothing more.
    void Detach();

    // The file did not open, or a read ended with an error.
    bool IsFailed() const { return m_Failed; }
    // `bytes` can never be had: no read is in flight, the file is read to its end (or the ring
    // cannot hold them) and fewer are in the ring.
    bool CannotServe(unsigned int bytes) const;
    unsigned int GetBytesAvailable() const { return m_Available; }
    const char* GetName() const { return m_Name; }

    void OnFileOperationsComplete(void* user) override;

private:
    // Counts the finished read and starts the next one when the ring runs low.
    void Advance();

    unsigned int m_Capacity;
    unsigned int m_Threshold;
    unsigned char* m_pRing = nullptr;
    unsigned int m_ReadPosition = 0;
    unsigned int m_WritePosition = 0;
    unsigned int m_Available = 0;
    unsigned int m_FilePosition = 0;
    unsigned int m_ReadSize = 0;
    IOrvFile* m_pFile = nullptr;
    bool m_ReadOutstanding = false;
    bool m_Discard = false;
    bool m_Failed = false;
    bool m_Detached = false;
    char m_Name[128] = {};
};
