/*
 * Keeps a ring filled from a movie file with one asynchronous read at a time. The open, the seek
 * and the reads all end in OnFileOperationsComplete, which calls Advance to count the bytes that
 * arrived and ask for more. ReadData calls Advance too when nothing is in flight, so draining the
 * ring restarts a refill that had paused. While m_ReadOutstanding is set, m_ReadSize bytes are
 * still on their way and are not counted as available.
 */
#include "MovieReadBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "orvMemory.h"

namespace {
constexpr int kFileAllocator = 1;
}

MovieReadBuffer::MovieReadBuffer(const char* name, unsigned int capacity, unsigned int threshold)
    : m_Capacity(capacity), m_Threshold(threshold) {
    std::snprintf(m_Name, sizeof m_Name, "%s", name ? name : "");
    m_pRing = static_cast<unsigned char*>(orvMemoryAllocAligned(m_Allocator, capacity, 32));
    if (!m_pRing || !name) {
        m_Failed = true;
        return;
    }
    orvFileOpen(&m_pFile, name, false, orvFileOpen_Existing, orvFilePriority_1, 0, kFileAllocator,
                orvMemorySpace_Main);
    if (!m_pFile) {
        m_Failed = true;
        return;
    }
    // The open's completion starts the first read.
    m_ReadOutstanding = true;
    m_pFile->AddCompletionCallback(this, nullptr);
}

MovieReadBuffer::~MovieReadBuffer() {
    if (m_pFile) m_pFile->Release();
    if (m_pRing) orvMemoryFreeAligned(m_Allocator, m_pRing);
}

void MovieReadBuffer::Detach() {
    m_Detached = true;
    // With an operation in flight the file must outlive this call; its completion then sees
    // m_Detached and does the release.
    if (m_pFile && !m_ReadOutstanding) {
        m_pFile->Release();
        m_pFile = nullptr;
    }
}

void MovieReadBuffer::OnFileOperationsComplete(void*) {
    m_ReadOutstanding = false;
    if (m_Detached) {
        m_ReadSize = 0;
        if (m_pFile) m_pFile->Release();
        m_pFile = nullptr;
        return;
    }
    if (!m_pFile->IsOpen() || m_pFile->GetLastError() != orvFileError_None) {
        // A failure is final: nothing clears m_Failed, not even Reset.
        m_Failed = true;
        m_ReadSize = 0;
        return;
    }
    if (m_Discard) {
        // The read was started before a reset: its bytes belong to the old ring.
        m_Discard = false;
        // With the size at zero, Advance counts nothing and starts the first read for the emptied
        // ring.
        m_ReadSize = 0;
    }
    Advance();
}

void MovieReadBuffer::Advance() {
    if (m_ReadSize) {
        m_Available += m_ReadSize;
        m_FilePosition += m_ReadSize;
        m_WritePosition = (m_WritePosition + m_ReadSize) % m_Capacity;
        m_ReadSize = 0;
    }
    // Waiting for the threshold keeps reads large: with 614400 bytes of ring and a threshold of
    // 327680, at least 286720 bytes are free by then.
    if (m_Failed || !m_pFile || m_Available > m_Threshold) return;
    const unsigned int size = m_pFile->GetSize();
    const unsigned int left = size > m_FilePosition ? size - m_FilePosition : 0;
    // As much as is free, up to the ring's end (a wrap takes a second read) and the file's end.
    const unsigned int bytes = std::min({m_Capacity - m_Available, m_Capacity - m_WritePosition, left});
    // At the file's end nothing is started and m_ReadOutstanding stays false, which lets
    // CannotServe tell the end from a read still on its way.
    if (bytes == 0) return;
    m_ReadSize = bytes;
    m_ReadOutstanding = true;
    m_pFile->ReadAsync(m_pRing + m_WritePosition, bytes, orvMemorySpace_Main);
    m_pFile->AddCompletionCallback(this, nullptr);
}

bool MovieReadBuffer::ReadData(void* destination, unsigned int bytes) {
    if (!m_ReadOutstanding) Advance();
    if (m_Failed || bytes > m_Available) return false;
    auto* out = static_cast<unsigned char*>(destination);
    // A request that wraps is copied in two parts: 100 bytes from position 614360 of 614400 take
    // 40 at the end and 60 from the start.
    const unsigned int first = std::min(bytes, m_Capacity - m_ReadPosition);
    std::memcpy(out, m_pRing + m_ReadPosition, first);
    if (bytes > first) std::memcpy(out + first, m_pRing, bytes - first);
    m_ReadPosition = (m_ReadPosition + bytes) % m_Capacity;
    m_Available -= bytes;
    return true;
}

bool MovieReadBuffer::CannotServe(unsigned int bytes) const {
    if (m_Failed) return true;
    if (m_ReadOutstanding || bytes <= m_Available) return false;
    if (bytes > m_Capacity) return true;
    const unsigned int size = m_pFile ? m_pFile->GetSize() : 0;
    return m_FilePosition >= size;
}

void MovieReadBuffer::Reset() {
    m_ReadPosition = m_WritePosition = m_Available = 0;
    m_FilePosition = 0;
    if (m_Failed || !m_pFile) return;
    m_pFile->SetPositionAsync(0);
    if (m_ReadOutstanding) {
        // The operation in flight already has its callback, and that completion restarts the
        // refill, so no second one is registered.
        m_Discard = true;
        return;
    }
    // The seek's completion starts refilling.
    m_ReadSize = 0;
    m_ReadOutstanding = true;
    m_pFile->AddCompletionCallback(this, nullptr);
}
