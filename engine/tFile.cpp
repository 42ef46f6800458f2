#include "tFile.h"

#include <cstring>
#include <new>

tFileVXT::tFileVXT(const char* name, bool synchronous) : m_Synchronous(synchronous) {
    if (name) {
        std::strncpy(m_Name, name, sizeof m_Name - 1);
        m_Name[sizeof m_Name - 1] = '\0';
    }
}

tFileVXT::~tFileVXT() {
    if (m_File) m_File->Release();
}

void tFileVXT::Open() {
    if (m_Opened) return;
    m_Opened = true;
    orvFileOpen(&m_File, m_Name, false, orvFileOpen_Existing, orvFilePriority_1, 0, FILE_ALLOCATOR,
                orvMemorySpace_Main);
    if (!m_File) {
        m_Error = orvFileError_NotFound;
        return;
    }
    m_File->WaitForCompletion();
    if (!m_File->IsOpen()) {
        m_Error = m_File->GetLastError() != orvFileError_None ? m_File->GetLastError() : orvFileError_NotFound;
        m_File->Release();
        m_File = nullptr;
        return;
    }
    unsigned int size = m_File->GetSize();
    // The engine counts sizes and positions in signed words.
    m_Size = size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(size);
}

int tFileVXT::GetSize() {
    Open();
    return m_Size;
}

bool tFileVXT::EndOfFile() {
    Open();
    return m_Position >= m_Size;
}

unsigned int tFileVXT::GetData(void* destination, unsigned int count, DataType type) {
    Open();
    if (!m_File || !destination || count == 0) return 0;
    const unsigned int element = static_cast<unsigned int>(type);
    if (element != 1 && element != 2 && element != 4 && element != 8) return 0;
    const uint64_t left = static_cast<uint64_t>(m_Size - m_Position);
    uint64_t wanted = static_cast<uint64_t>(count) * element;
    if (wanted > left) wanted = left - left % element;
    if (wanted == 0) return 0;
    const unsigned int bytes = static_cast<unsigned int>(wanted);
    m_File->SetPositionAsync(static_cast<unsigned int>(m_Position));
    m_File->ReadAsync(destination, bytes, orvMemorySpace_Main);
    m_File->WaitForCompletion();
    m_Error = m_File->GetLastError();
    if (m_Error != orvFileError_None) {
        // What a failed read left in the destination is not known: the file reads as ended.
        m_Position = m_Size;
        return 0;
    }
    m_Position += static_cast<int>(bytes);
    return bytes / element;
}

namespace m3d {

tFile* openFile(const char* name, bool synchronous) {
    return new (std::nothrow) tFileVXT(name, synchronous);
}

}  // namespace m3d
