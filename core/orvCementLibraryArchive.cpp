/*
 * Turns an opened archive file into a lookup source for its drive. Registration is a chain of
 * asynchronous steps numbered 0 to 3: a step checks the result of the previous operation, queues
 * the next read and asks the data file to call back with the next number. The last step joins the
 * drive's list, and only from then on does OpenFile find members. Failure, cancelling and success
 * all end in Complete, which fires the one-shot callback. m_State gates the whole path: a step
 * that arrives after it has left State_Registering does nothing.
 */
#include "orvCementLibraryArchive.h"

#include "byte_order.h"
#include "orvCementLibraryHash.h"
#include "orvDrive.h"
#include "orvFile.h"
#include "orvMemory.h"

namespace {

void* StepValue(uintptr_t step) { return reinterpret_cast<void*>(step); }

// Used for the header and entry blocks that file reads fill; m_DirectoryHeader gets the same
// through alignas.
constexpr unsigned int kAlignment = 32;

}  // namespace

void orvCementLibraryCreate(IOrvCementLibrary** out, orvDrive* drive, const char* path, unsigned int cacheSize,
                            int allocator, orvMemorySpace space) {
    if (!out) return;
    *out = nullptr;
    if (!drive || !path) return;
    orvFile* file = orvFile::Create(drive, path, false, orvFileOpen_Existing, orvFilePriority_0, cacheSize, allocator, space);
    if (!file) return;
    auto* archive = new (allocator) orvCementLibraryArchive(drive, file);
    // The archive holds its own reference to the file.
    file->Release();
    if (!archive) return;
    *out = archive;
    // *out is already set here, so the caller's pointer is valid however early a step runs.
    archive->Start();
}

void orvFileRegisterCementLibrary(IOrvCementLibrary** out, const char* name, unsigned int cacheSize, int allocator,
                                  orvMemorySpace space) {
    if (!out) return;
    *out = nullptr;
    if (!name) return;
    char drivePart[ORV_DRIVE_NAME_MAX + 1];
    char path[ORV_FILE_NAME_MAX + 1];
    if (!orvFileSystem::ProcessFileName(name, drivePart, sizeof(drivePart), path, sizeof(path))) return;
    orvDrive* drive = nullptr;
    orvFileSystem::GetDrive(&drive, drivePart, allocator);
    if (!drive) return;
    orvCementLibraryCreate(out, drive, path, cacheSize, allocator, space);
    // The archive took its own drive reference in its constructor, so this one can go.
    drive->Release();
}

orvCementLibraryArchive::orvCementLibraryArchive(orvDrive* drive, orvFile* dataFile)
    : m_Drive(drive), m_DataFile(dataFile) {
    m_Drive->AddRef();
    m_DataFile->AddRef();
}

orvCementLibraryArchive::~orvCementLibraryArchive() {
    m_DataFile->Release();
    // Only step 3 puts the archive on the drive's list, and it sets State_Open first, so in other
    // states there is nothing to remove. The drive reference is dropped after this call.
    if (m_State == State_Open) m_Drive->UnregisterCementLibrary(this);
    m_Drive->Release();
    FreeHeader();
    if (m_Entries) orvMemoryFreeAligned(m_Allocator, m_Entries);
}

void orvCementLibraryArchive::Release() {
    if (--m_RefCount == 0) {
        // A release made while the destructor runs cannot start a second deletion.
        m_RefCount = 1000;
        delete this;
    }
}

void orvCementLibraryArchive::Start() { m_DataFile->AddCompletionCallback(this, StepValue(0)); }

void orvCementLibraryArchive::SetPriority(orvCementLibraryPriority priority) {
    if (priority == m_Priority) return;
    m_Priority = priority;
    // Before State_Open the archive is on no list; step 3 registers it with whatever priority it
    // has by then.
    if (m_State == State_Open) m_Drive->VerifyCementLibraryPriority(this);
}

void orvCementLibraryArchive::CancelAsync() {
    if (m_State != State_Registering) return;
    // The state changes before the data file is told to cancel, so a step triggered by the
    // cancellation returns at its first line.
    m_State = State_Failed;
    m_LastError = orvFileError_Hardware;
    m_DataFile->CancelAsync();
    Complete();
}

void orvCementLibraryArchive::SetCompletionCallback(IOrvCementLibraryCompletionCallback* callback, void* user) {
    // One callback at a time: a second is ignored until the first has fired. Once registration has
    // ended, a new callback runs at once, inside this call.
    if (m_Callback || !callback) return;
    m_Callback = callback;
    m_CallbackUser = user;
    if (m_State != State_Registering) Complete();
}

void orvCementLibraryArchive::Complete() {
    // The fields are copied and cleared before the call, so a callback fires once per registration
    // and may set another from inside. Fail, CancelAsync and step 3 touch no member after
    // Complete.
    IOrvCementLibraryCompletionCallback* callback = m_Callback;
    void* user = m_CallbackUser;
    m_Callback = nullptr;
    m_CallbackUser = nullptr;
    if (callback) callback->OnCementLibraryRegistered(user);
}

void orvCementLibraryArchive::WaitForCompletion() {
    while (m_State == State_Registering) {
        orvFileSpinCallbackInvoke(this);
        orvFileService();
    }
}

void orvCementLibraryArchive::Fail(orvFileError error) {
    // Buffers stay until destruction: a cancelled read may still be writing into them.
    m_State = State_Failed;
    m_LastError = error;
    Complete();
}

void orvCementLibraryArchive::FreeHeader() {
    if (!m_Header) return;
    orvMemoryFreeAligned(m_Allocator, m_Header);
    m_Header = nullptr;
}

unsigned int orvCementLibraryArchive::BytesRead(unsigned int position, unsigned int asked) {
    // A read that did not fail stops only at the end of the file.
    unsigned int size = m_DataFile->GetSize();
    // With a file size of 100, a read of 16 bytes at position 90 moved 10.
    if (position >= size) return 0;
    return size - position < asked ? size - position : asked;
}

void orvCementLibraryArchive::OnFileOperationsComplete(void* stepValue) {
    if (m_State != State_Registering) return;
    const uintptr_t step = reinterpret_cast<uintptr_t>(stepValue);
    const unsigned int fileSize = m_DataFile->GetSize();
    switch (step) {
        case 0: {
            if (!m_DataFile->IsOpen()) {
                orvFileError error = m_DataFile->GetLastError();
                // A file that is not open but reports no error still fails, as not found.
                Fail(error != orvFileError_None ? error : orvFileError_NotFound);
                return;
            }
            m_Header = static_cast<unsigned char*>(orvMemoryAllocAligned(m_Allocator, ORV_CEMENT_HEADER_SIZE, kAlignment));
            if (!m_Header) {
                Fail(orvFileError_Hardware);
                return;
            }
            m_DataFile->SetPositionAsync(0);
            m_DataFile->ReadAsync(m_Header, ORV_CEMENT_HEADER_SIZE, orvMemorySpace_Main);
            m_DataFile->AddCompletionCallback(this, StepValue(1));
            return;
        }
        case 1: {
            orvFileError error = m_DataFile->GetLastError();
            bool valid = error == orvFileError_None &&
                         orvCementLibraryCheckHeader(m_Header, BytesRead(0, ORV_CEMENT_HEADER_SIZE), &m_DirectoryOffset) &&
                         orvCementLibraryDirectoryFits(m_DirectoryOffset, 0, fileSize);
            // The read has ended, so the block can go whether or not the header was valid.
            FreeHeader();
            if (!valid) {
                Fail(error != orvFileError_None ? error : orvFileError_NotFound);
                return;
            }
            m_DataFile->SetPositionAsync(m_DirectoryOffset);
            m_DataFile->ReadAsync(m_DirectoryHeader, ORV_CEMENT_DIRECTORY_HEADER_SIZE, orvMemorySpace_Main);
            m_DataFile->AddCompletionCallback(this, StepValue(2));
            return;
        }
        case 2: {
            orvFileError error = m_DataFile->GetLastError();
            if (error != orvFileError_None) {
                Fail(error);
                return;
            }
            uint32_t count = ReadBE32(m_DirectoryHeader);
            // The count comes from the file, so it is bounded by the file size before it sizes an
            // allocation.
            if (BytesRead(m_DirectoryOffset, ORV_CEMENT_DIRECTORY_HEADER_SIZE) != ORV_CEMENT_DIRECTORY_HEADER_SIZE ||
                !orvCementLibraryDirectoryFits(m_DirectoryOffset, count, fileSize)) {
                Fail(orvFileError_NotFound);
                return;
            }
            if (count > 0) {
                m_Entries = static_cast<orvCementLibraryEntry*>(
                    orvMemoryAllocAligned(m_Allocator, orvCementLibraryTableBytes(count), kAlignment));
                if (!m_Entries) {
                    Fail(orvFileError_Hardware);
                    return;
                }
                m_EntryCount = count;
                // No new position is set: reading the directory header left the file just past it,
                // where the table starts.
                m_DataFile->ReadAsync(m_Entries, orvCementLibraryTableBytes(count), orvMemorySpace_Main);
            }
            m_DataFile->AddCompletionCallback(this, StepValue(3));
            return;
        }
        case 3: {
            orvFileError error = m_DataFile->GetLastError();
            if (error != orvFileError_None) {
                Fail(error);
                return;
            }
            // With a count of 0 the table is null, the decoder has nothing to loop over and the
            // archive opens empty.
            if (!orvCementLibraryDecodeEntries(m_Entries, m_EntryCount, fileSize)) {
                Fail(orvFileError_NotFound);
                return;
            }
            // Set before registering, so lookups work as soon as the drive lists the archive.
            m_State = State_Open;
            m_LastError = orvFileError_None;
            m_Drive->RegisterCementLibrary(this);
            Complete();
            return;
        }
        default:
            return;
    }
}

int orvCementLibraryArchive::OpenFile(const char* name, orvFileHandle* handle, orvFile** dataFile,
                                      unsigned int* offset, unsigned int* size) {
    if (m_State != State_Open || !name) return 3;
    // The hash alone decides the match; the name itself is not compared with anything.
    int32_t index = orvCementLibraryFind(m_Entries, m_EntryCount, orvCementLibraryHash(name));
    if (index < 0) return 3;
    const orvCementLibraryEntry& entry = m_Entries[index];
    if (handle) m_DataFile->GetFileHandle(handle);
    if (dataFile) {
        m_DataFile->AddRef();
        *dataFile = m_DataFile;
    }
    if (offset) *offset = entry.offset;
    if (size) *size = entry.size;
    return 1;
}

// Adds no reference, unlike the pointer OpenFile hands out.
orvFile* orvCementLibraryArchive::GetDataFile() { return m_DataFile; }
