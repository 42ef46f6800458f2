// Archives registered on a drive and the drive's search list. Every open on a drive walks its list
// in order: archives above priority 1, then the drive's own files, then archives at 1 or lower.
#pragma once

#include "orvFileSystem.h"

class orvFile;

// What a drive and its open requests need of a registered archive; the archive reader implements it.
class orvCementLibrary : public IOrvCementLibrary, public orvObject {
public:
    // Looks the member name up: 1 with the data file's handle word, the data file (one reference
    // added), the member's offset and size filled in; 3 when it is not there or the archive is
    // not open (the drive's last error is left alone).
    virtual int OpenFile(const char* name, orvFileHandle* handle, orvFile** dataFile, unsigned int* offset,
                         unsigned int* size) = 0;
    // The archive file itself.
    virtual orvFile* GetDataFile() = 0;
};

// One node of a drive's archive list; the drive's own node holds no archive.
class orvCementLibraryList : public IRefCount, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT
    explicit orvCementLibraryList(orvCementLibrary* library) : m_Library(library) {}

    virtual bool IsLibrary() { return m_Library != nullptr; }
    virtual orvCementLibrary* GetLibrary() { return m_Library; }
    virtual orvCementLibraryPriority GetPriority() { return m_Library ? m_Library->GetPriority() : 1; }
    virtual orvCementLibraryList* GetNext() { return m_Next; }

    // A new node (in the allocator) holding the archive, inserted by AddNode; false when it
    // cannot be allocated.
    static bool AddLibrary(orvCementLibraryList** head, orvCementLibrary* library, int allocator);
    // Before the first node of lower priority, else at the end: equal priorities keep the order
    // in which they were added.
    static void AddNode(orvCementLibraryList** head, orvCementLibraryList* node);
    // Unlinks and releases the node holding the archive.
    static void RemoveLibrary(orvCementLibraryList** head, orvCementLibrary* library);
    // Puts the archive's node where its present priority calls for.
    static void VerifyPriority(orvCementLibraryList** head, orvCementLibrary* library);
    static void KillList(orvCementLibraryList** head);

private:
    static orvCementLibraryList* Unlink(orvCementLibraryList** head, orvCementLibrary* library);

    orvCementLibrary* m_Library;  // not referenced
    orvCementLibraryList* m_Previous = nullptr;
    orvCementLibraryList* m_Next = nullptr;
};
