// Builds the header block of a card file being created: reads the disc's banner file and the icon
// file named by the platform's memory-card information through the file system, lays out the
// block and hands it with its status fields to the memory-card drive of its channel.
#pragma once
#include <cstdint>

#include "orvFileSystem.h"
#include "orvGcnMemcardHeader.h"
#include "orvPlatform.h"

class orvGcnMemcardGenerateIconsAsync final : public IOrvFileCompletionCallback, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT

    // Starts a block for the drive of the channel and the card file name (without "~"). The drive
    // hears of the outcome through OnHeaderReady when the last reference goes, which may be at
    // once (no information, no file, no memory) or inside a later file-system service.
    static void Start(int32_t channel, const char* name);

    // Steps 0 (banner read), 1 (icon size known), 2 (icon file read).
    void OnFileOperationsComplete(void* step) override;

    ~orvGcnMemcardGenerateIconsAsync() override;

private:
    orvGcnMemcardGenerateIconsAsync(int32_t channel, const char* name, IOrvGcnMemcardInformation* info);
    void Build();

    int32_t m_Channel;
    bool m_Failed = true;
    uint8_t* m_Block = nullptr;
    uint32_t m_BlockSize = 0;
    orvGcnMemcardHeaderStatus m_Status{};
    char m_Name[HOST_CARD_FILENAME_MAX + 1] = {};
    IOrvFile* m_BannerFile = nullptr;
    IOrvFile* m_IconFile = nullptr;
    unsigned int m_IconSize = 0;
    IOrvGcnMemcardInformation* m_Information;
    uint8_t* m_BannerBuffer = nullptr;
    uint8_t* m_IconBuffer = nullptr;
};
