// The platform object, the core's one console-wide singleton: starting it starts the OS layer and
// the audio-RAM DMA queue, and it holds the memory-card information written with every save file.
#pragma once

#include "orvObject.h"

class IOrvGcnMemcardInformation : public IRefCount {
public:
    // Frames per icon picture, as the card menu shows them.
    enum IconSpeed : int32_t {
        ICON_SPEED_END = 0,
        ICON_SPEED_FAST = 1,
        ICON_SPEED_MIDDLE = 2,
        ICON_SPEED_SLOW = 3,
    };
    enum IconAnimType : int32_t {
        ICON_ANIM_LOOP = 0,    // the frames loop
        ICON_ANIM_BOUNCE = 4,  // the frames play back and forth
    };

    // Texts longer than ORV_MEMCARD_INFO_TEXT_MAX characters are cut.
    virtual void SetComment(const char* text) = 0;
    virtual const char* GetComment() = 0;
    virtual void SetIconTplFile(const char* text) = 0;
    virtual const char* GetIconTplFile() = 0;
    virtual void SetIconSpeed(IconSpeed speed) = 0;
    virtual IconSpeed GetIconSpeed() = 0;
    virtual void SetIconAnimationType(IconAnimType type) = 0;
    virtual IconAnimType GetIconAnimationType() = 0;
};

constexpr unsigned int ORV_MEMCARD_INFO_TEXT_MAX = 31;

class IOrvPlatform : public IRefCount {
public:
    // Holds info with a reference, releasing the information held before.
    virtual void SetMemoryCardInformation(IOrvGcnMemcardInformation* info) = 0;
    // *out = the information held (null before any was set), with an added reference.
    virtual void GetMemoryCardInformation(IOrvGcnMemcardInformation** out) = 0;
};

// Starts the platform: the OS layer, the audio-RAM DMA queue with 4,096-byte chunks, and no
// memory-card information. A second call while it runs does nothing.
void orvPlatformInitialize();
// Releases the information and destroys the object; orvPlatformGet gives null afterwards.
void orvPlatformTerminate();
// The platform object (no reference added), or null while it is not started.
IOrvPlatform* orvPlatformGet();

// A new information object: the default comment, an empty icon file name, icon speed middle (2)
// and looping animation (0).
void orvPlatformGcnMemcardInformationCreate(IOrvGcnMemcardInformation** out, int allocator);
