/*
 * Works as a chain of file-system callbacks: Start reads the banner and queues step 0, step 0
 * opens the icon file and asks its size, step 1 reads it, and step 2 builds the block. A step that
 * returns without adding another callback ends the chain. Once a generator exists, only its
 * destructor reports the outcome, and m_Failed stays true until Build has finished. The source
 * buffers also live until then, as the layout points into the icon bytes.
 */
#include "orvGcnMemcardGenerateIconsAsync.h"

#include <cstring>

#include "orvGcnMemcardDrive.h"
#include "orvMemory.h"

namespace {

constexpr int kAllocator = 1;
// 6496 is already 203 * 32, so the rounding leaves it as it is.
constexpr uint32_t kBannerBuffer = (ORV_MEMCARD_BANNER_FILE + 31) & ~31u;
// An icon file larger than this cannot be an icon file of eight frames.

void* Step(uintptr_t n) { return reinterpret_cast<void*>(n); }

bool ReadOk(IOrvFile* file) { return file && file->IsOpen() && file->GetLastError() == orvFileError_None; }

}  // namespace

orvGcnMemcardGenerateIconsAsync::orvGcnMemcardGenerateIconsAsync(int32_t channel, const char* name,
                                                                 IOrvGcnMemcardInformation* info)
    : m_Channel(channel), m_Information(info) {
    // m_Name is one byte longer than this limit and starts zeroed, so a name of full length still
    // ends in a zero.
    std::strncpy(m_Name, name, HOST_CARD_FILENAME_MAX);
}

void orvGcnMemcardGenerateIconsAsync::Start(int32_t channel, const char* name) {
    IOrvGcnMemcardInformation* info = nullptr;
    if (IOrvPlatform* platform = orvPlatformGet()) platform->GetMemoryCardInformation(&info);
    orvGcnMemcardGenerateIconsAsync* g = new (kAllocator) orvGcnMemcardGenerateIconsAsync(channel, name, info);
    if (!g) {
        // Without a generator no destructor makes the report or drops the information, so both are
        // done here.
        if (info) info->Release();
        orvGcnMemcardDrive* drive = orvGcnMemcardDrive::m_ChannelToMemcardMapping[channel];
        if (drive) drive->OnHeaderReady(nullptr, 0, orvGcnMemcardHeaderStatus{}, false);
        return;
    }
    if (info) {
        orvFileOpen(&g->m_BannerFile, "opening.bnr", false, orvFileOpen_Existing, orvFilePriority_0, 0, kAllocator,
                    orvMemorySpace_Main);
        g->m_BannerBuffer = static_cast<uint8_t*>(orvMemoryAllocAligned(kAllocator, kBannerBuffer, 32));
        if (g->m_BannerFile && g->m_BannerBuffer) {
            g->m_BannerFile->SetPositionAsync(0);
            g->m_BannerFile->ReadAsync(g->m_BannerBuffer, ORV_MEMCARD_BANNER_FILE, orvMemorySpace_Main);
            g->m_BannerFile->AddCompletionCallback(g, Step(0));
        }
    }
    // The queued callback holds the generator from here on.
    g->Release();
}

void orvGcnMemcardGenerateIconsAsync::OnFileOperationsComplete(void* step) {
    switch (reinterpret_cast<uintptr_t>(step)) {
    case 0: {
        // The validity check gets the expected length as a constant, so the GetSize test is what
        // proves the file long enough.
        if (!ReadOk(m_BannerFile) || m_BannerFile->GetSize() < ORV_MEMCARD_BANNER_FILE ||
            !orvGcnMemcardBannerValid(m_BannerBuffer, ORV_MEMCARD_BANNER_FILE))
            return;
        const char* icon = m_Information->GetIconTplFile();
        if (!icon || !*icon) return;
        orvFileOpen(&m_IconFile, icon, false, orvFileOpen_Existing, orvFilePriority_0, 0, kAllocator,
                    orvMemorySpace_Main);
        if (!m_IconFile) return;
        m_IconFile->GetSizeAsync(&m_IconSize);
        m_IconFile->AddCompletionCallback(this, Step(1));
        return;
    }
    case 1:
        // The size was unknown until this step. The buffer is rounded up to 32 bytes (5000 gives
        // 5024), while the read and the layout use the exact size.
        m_IconBuffer = static_cast<uint8_t*>(orvMemoryAllocAligned(kAllocator, (m_IconSize + 31) & ~31u, 32));
        if (!m_IconBuffer) return;
        m_IconFile->ReadAsync(m_IconBuffer, m_IconSize, orvMemorySpace_Main);
        m_IconFile->AddCompletionCallback(this, Step(2));
        return;
    case 2:
        if (ReadOk(m_IconFile)) Build();
        return;
    default:
        return;
    }
}

void orvGcnMemcardGenerateIconsAsync::Build() {
    orvGcnMemcardIconLayout layout;
    if (!orvGcnMemcardLayoutIcons(m_IconBuffer, m_IconSize, &layout)) return;
    m_Block = static_cast<uint8_t*>(orvMemoryAllocAligned(kAllocator, layout.blockSize, 32));
    if (!m_Block) return;
    m_BlockSize = layout.blockSize;
    orvGcnMemcardFillHeader(m_BannerBuffer, layout, m_Name, m_Information->GetComment(),
                            m_Information->GetIconSpeed(), m_Information->GetIconAnimationType(), m_Block, &m_Status);
    // Cleared last, so each early return above still counts as a failure.
    m_Failed = false;
}

orvGcnMemcardGenerateIconsAsync::~orvGcnMemcardGenerateIconsAsync() {
    if (m_BannerFile) m_BannerFile->Release();
    if (m_IconFile) m_IconFile->Release();
    if (m_Information) m_Information->Release();
    if (m_BannerBuffer) orvMemoryFreeAligned(kAllocator, m_BannerBuffer);
    if (m_IconBuffer) orvMemoryFreeAligned(kAllocator, m_IconBuffer);
    orvGcnMemcardDrive* drive =
        m_Channel >= 0 && m_Channel < HOST_CARD_SLOTS ? orvGcnMemcardDrive::m_ChannelToMemcardMapping[m_Channel] : nullptr;
    // On success the block passes to the drive, or is freed below when the channel has none. On
    // failure m_Block is still null, since Build cannot return between allocating it and clearing
    // m_Failed.
    if (drive) drive->OnHeaderReady(m_Failed ? nullptr : m_Block, m_BlockSize, m_Status, !m_Failed);
    else if (m_Block) orvMemoryFreeAligned(kAllocator, m_Block);
}
