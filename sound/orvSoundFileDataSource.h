// The data source of an .ozd sound file: opens the file, reads its header into an audio format
// (or trusts a format it is given), then hands out the sample data in whole frames by
// asynchronous reads. Everything after the open happens in the file's completions, which the
// file service delivers.
#pragma once
#include <cstdint>

#include "IOrvSoundHalDataSource.h"
#include "orvFileSystem.h"
#include "orvSoundObject.h"

class IOrvSoundFileDataSource : public IOrvSoundHalDataSource {
public:
    // Reads from `file` (a reference is taken), starting `position` units of `type` into the
    // sample data (rounded down to a whole frame). A given format is trusted and the header is
    // not read; without one the header gives it.
    virtual void InitializeFromFile(IOrvFile* file, unsigned int position, IOrvSoundHalAudioFormat::SizeType type,
                                    IOrvSoundHalAudioFormat* format) = 0;
    // Opens the named file on the disc, then as InitializeFromFile.
    virtual void InitializeFromFileName(const char* name, unsigned int position,
                                        IOrvSoundHalAudioFormat::SizeType type, IOrvSoundHalAudioFormat* format) = 0;
};

// A file that does not open, is shorter than the header, or whose header the voices cannot play
// fails the source (state 2, no frames, one debug line naming the file and what failed). A read
// that ends with the file's error delivers no frames and leaves none.
class orvSoundFileDataSource final : public IOrvSoundFileDataSource,
                                     public IOrvFileCompletionCallback,
                                     public orvSoundObject {
public:
    ORV_IMPLEMENT_REFCOUNT

    // The states of the source's work; GetState reports them as not ready, ready or failed.
    enum Step : int32_t {
        STEP_CREATED = 0,
        STEP_OPENING = 1,
        STEP_FAILED = 2,
        STEP_READING_HEADER = 3,
        STEP_IDLE = 4,
        STEP_READING_DATA = 5,
    };

    ~orvSoundFileDataSource() override;

    State GetState() override;
    IOrvSoundHalAudioFormat* GetFormat() override { return m_xFormat.Get(); }
    unsigned int GetRemainingFrames() override { return m_RemainingFrames; }
    void GetFramesAsync(void* buffer, orvMemorySpace space, unsigned int frames,
                        IOrvSoundHalDataSourceCallback* callback) override;
    void InitializeFromFile(IOrvFile* file, unsigned int position, IOrvSoundHalAudioFormat::SizeType type,
                            IOrvSoundHalAudioFormat* format) override;
    void InitializeFromFileName(const char* name, unsigned int position, IOrvSoundHalAudioFormat::SizeType type,
                                IOrvSoundHalAudioFormat* format) override;
    void OnFileOperationsComplete(void* user) override;

    Step GetStep() const { return m_Step; }

private:
    void OnOpened();
    void OnHeaderRead();
    void OnDataRead();
    // Positions the file at the start frame; the source is idle then.
    void Finish();
    // Names the file (or `name`) and what failed in one debug line.
    void Fail(const char* what, const char* name = nullptr);
    void FreeHeaderBlock();

    unsigned int m_RemainingFrames = 0;
    unsigned int m_StartPosition = 0;
    IOrvSoundHalAudioFormat::SizeType m_StartType = IOrvSoundHalAudioFormat::SIZE_MILLISECONDS;
    Step m_Step = STEP_CREATED;
    void* m_pHeaderBlock = nullptr;  // while the header is read
    unsigned int m_ReadFrames = 0;   // of the read in progress
    ref<IOrvSoundHalDataSourceCallback> m_xCallback;
    ref<IOrvSoundHalAudioFormat> m_xFormat;
    ref<IOrvFile> m_xFile;
};

IOrvSoundFileDataSource* orvSoundFileDataSourceCreate(int allocator);
