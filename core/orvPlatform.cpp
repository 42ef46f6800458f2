/*
 * Sets up the single platform object and the memory-card information it can carry.
 * orvPlatformInitialize builds the object in static storage and starts the operating system layer
 * and then the audio-RAM transfer queue, so it has to run before copies between memory spaces.
 * orvPlatformTerminate releases the information and destroys the object, after which
 * initialization may run again.
 */
#include "orvPlatform.h"

#include <cstring>
#include <new>

#include "ar.h"
#include "os.h"

namespace {

// One more than the longest text, for the terminating zero.
constexpr unsigned int kTextField = ORV_MEMCARD_INFO_TEXT_MAX + 1;
constexpr char kDefaultComment[] = "Orvanic Interactive Studio";
static_assert(sizeof(kDefaultComment) - 1 == 26);

// Null counts as empty text, and longer text is cut at ORV_MEMCARD_INFO_TEXT_MAX bytes, so the
// field ends in a zero whatever comes in.
void CopyField(char (&field)[kTextField], const char* text) {
    if (!text) text = "";
    size_t n = std::strlen(text);
    if (n > ORV_MEMCARD_INFO_TEXT_MAX) n = ORV_MEMCARD_INFO_TEXT_MAX;
    std::memcpy(field, text, n);
    field[n] = '\0';
}

class orvGcnMemcardInformation final : public IOrvGcnMemcardInformation, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT
    orvGcnMemcardInformation() {
        // The character arrays have no initializers, so both are filled here before a getter can
        // read them.
        CopyField(m_Comment, kDefaultComment);
        CopyField(m_IconTplFile, "");
    }
    void SetComment(const char* text) override { CopyField(m_Comment, text); }
    // Points into the object: the text changes with the next SetComment and is gone with the
    // object.
    const char* GetComment() override { return m_Comment; }
    void SetIconTplFile(const char* text) override { CopyField(m_IconTplFile, text); }
    const char* GetIconTplFile() override { return m_IconTplFile; }
    void SetIconSpeed(IconSpeed speed) override { m_IconSpeed = speed; }
    IconSpeed GetIconSpeed() override { return m_IconSpeed; }
    void SetIconAnimationType(IconAnimType type) override { m_IconAnimType = type; }
    IconAnimType GetIconAnimationType() override { return m_IconAnimType; }

private:
    char m_Comment[kTextField];
    char m_IconTplFile[kTextField];
    IconSpeed m_IconSpeed = ICON_SPEED_MIDDLE;
    IconAnimType m_IconAnimType = ICON_ANIM_LOOP;
};

// Static: counts references but is never deleted.
class orvPlatform final : public IOrvPlatform {
public:
    void AddRef() override { ++m_RefCount; }
    void Release() override { --m_RefCount; }

    // Keeps one reference on the current information; null clears it.
    void SetMemoryCardInformation(IOrvGcnMemcardInformation* info) override {
        if (info == m_MemcardInformation) return;
        IOrvGcnMemcardInformation* old = m_MemcardInformation;
        // The new pointer is in place before the old object is released, so code run by that
        // release sees the new state.
        m_MemcardInformation = info;
        if (info) info->AddRef();
        if (old) old->Release();
    }
    // The caller gets its own reference and must release it; with no information set, *out is
    // null.
    void GetMemoryCardInformation(IOrvGcnMemcardInformation** out) override {
        if (!out) return;
        *out = m_MemcardInformation;
        if (*out) (*out)->AddRef();
    }

    void Start() {
        m_Started = true;
        hostOsInit();
        hostArqSetChunkSize(4096);
        hostArqInit();
        m_MemcardInformation = nullptr;
    }
    void Stop() {
        m_Started = false;
        SetMemoryCardInformation(nullptr);
    }

private:
    IOrvGcnMemcardInformation* m_MemcardInformation = nullptr;
    int32_t m_RefCount = 1;
    bool m_Started = false;
};

// Raw, suitably aligned storage, so the platform needs no allocator and can exist before one is
// set up.
alignas(orvPlatform) unsigned char thePlaftormSpace[sizeof(orvPlatform)];
orvPlatform* pthePlatform = nullptr;

}  // namespace

// A repeated call while the platform exists does nothing; calls are not counted, so one terminate
// undoes them.
void orvPlatformInitialize() {
    if (pthePlatform) return;
    pthePlatform = new (thePlaftormSpace) orvPlatform();
    pthePlatform->Start();
}

void orvPlatformTerminate() {
    if (!pthePlatform) return;
    pthePlatform->Stop();
    // Called directly because the storage is static and must not be passed to delete. References
    // still counted do not delay this.
    pthePlatform->~orvPlatform();
    pthePlatform = nullptr;
}

// Adds no reference; null before initialization and after termination.
IOrvPlatform* orvPlatformGet() { return pthePlatform; }

void orvPlatformGcnMemcardInformationCreate(IOrvGcnMemcardInformation** out, int allocator) {
    if (out) *out = new (allocator) orvGcnMemcardInformation();
}
