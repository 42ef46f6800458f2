#include "BRscFile.h"

#include <cstdio>
#include <cstring>

#include "orvDebug.h"

namespace {

void* StepValue(uintptr_t step) { return reinterpret_cast<void*>(step); }

}  // namespace

BRscFileCallback::~BRscFileCallback() {
    BRscFile* file = m_File;
    m_File = nullptr;
    if (file) file->Release();
}

BRscFile::BRscFile(const char* name) {
    if (!name) name = "";
    size_t length = std::strlen(name);
    m_NameFits = length < sizeof(m_Name);
    if (m_NameFits) std::memcpy(m_Name, name, length + 1);
}

BRscFile::~BRscFile() {
    FreeMemory();
    BRscFileCallback* callback = m_Callback;
    m_Callback = nullptr;
    if (callback) callback->Release();
    ReleaseFile();
}

void BRscFile::Release() {
    if (--m_RefCount == 0) {
        // Releases made while the destructor runs cannot start a second deletion.
        m_RefCount = 1000;
        delete this;
    }
}

void BRscFile::ReleaseFile() {
    IOrvFile* file = m_File;
    m_File = nullptr;
    if (file) file->Release();
}

void BRscFile::FreeMemory() {
    char* memory = m_Memory;
    m_Memory = nullptr;
    m_Size = 0;
    if (memory) operator delete[](memory, BUFFER_ALLOCATOR);
}

char* BRscFile::GetFileMemory(int size) {
    FreeMemory();
    if (size < 0) return nullptr;
    m_Memory = new (BUFFER_ALLOCATOR) char[static_cast<unsigned int>(size)];
    if (m_Memory) m_Size = static_cast<unsigned int>(size);
    return m_Memory;
}

void BRscFile::ProcessFileMemory(const char*) {}

bool BRscFile::Load(BRscFileCallback* callback) {
    if (!callback) return false;
    if (m_Callback) {
        // The running load's file may be reading into the buffer and its completions are queued:
        // it goes on untouched and tells its own callback.
        char text[sizeof m_Name + 64];
        std::snprintf(text, sizeof text, "BRscFile: %s is still loading, Load refused\n", m_Name);
        rDebugString_Implementation(text);
        return false;
    }
    // The callback first: while the loader still holds one, the swap below cannot free it.
    if (callback != m_Callback) {
        callback->AddRef();
        if (m_Callback) m_Callback->Release();
        m_Callback = callback;
    }
    if (callback->m_File != this) {
        AddRef();
        if (callback->m_File) callback->m_File->Release();
        callback->m_File = this;
    }
    ReleaseFile();
    FreeMemory();
    m_Loaded = false;
    if (m_NameFits)
        orvFileOpen(&m_File, m_Name, false, orvFileOpen_Existing, orvFilePriority_1, 0, BUFFER_ALLOCATOR,
                    orvMemorySpace_Main);
    if (!m_File) {
        // No drive of that name: nothing will call back.
        Finish(RscLoad_Failed);
        return true;
    }
    m_File->AddCompletionCallback(this, StepValue(0));
    return true;
}

void BRscFile::OnFileOperationsComplete(void* user) {
    const uintptr_t step = reinterpret_cast<uintptr_t>(user);
    if ((step != 0 && step != 1) || !m_File || !m_Callback) return;
    if (!m_File->IsOpen() || m_File->GetLastError() != orvFileError_None) {
        FreeMemory();
        ReleaseFile();
        Finish(RscLoad_Failed);
        return;
    }
    if (step == 0) {
        unsigned int size = m_File->GetSize();
        if (size > 0x7FFFFFFFu || (!GetFileMemory(static_cast<int>(size)) && size > 0)) {
            ReleaseFile();
            Finish(RscLoad_Failed);
            return;
        }
        m_File->ReadAsync(m_Memory, size, orvMemorySpace_Main);
        m_File->AddCompletionCallback(this, StepValue(1));
        return;
    }
    ReleaseFile();
    ProcessFileMemory(m_Name);
    m_Loaded = true;
    Finish(RscLoad_Loaded);
}

void BRscFile::Finish(RscLoadEnum result) {
    BRscFileCallback* callback = m_Callback;
    if (!callback) return;
    callback->OnLoadComplete(result);
    // The field is cleared before the release, which may destroy the callback and with it this
    // loader.
    m_Callback = nullptr;
    callback->Release();
}
