// The movie player: reads a movie through its read buffer, walks the container one step per
// service, decodes pictures ahead into up to 10 slots and the sound into its audio buffer, and
// shows each picture on the video output when the clock reaches its number.
//
// The clock (the sound stream, or the millisecond clock of a silent movie) starts only when
// decoding can get no further ahead: no slot free, the sound queue full, or the file read to its
// end. Started any earlier, it would show and release a group's first picture before the pictures
// that refer to it were decoded, and they would all be dropped.
//
// A movie the player cannot play to its end (a header or record it refuses, a file that cannot
// be read or is cut short, sound stored too far behind its pictures, missing memory) is ended:
// one debug line, then at the next service Stop() and the end event; it then rests until the
// next Load.
#pragma once
#include <cstdint>

#include "MovieAudioBuffer.h"
#include "MoviePlayerUtil.h"
#include "MovieReadBuffer.h"
#include "orvMovie.h"
#include "vcodec.h"

class MoviePlayer final : public orvRefCount, public IOrvMovieTexturePlayer, public IOrvMovieScreenPlayer {
public:
    static constexpr int kSlots = 10;
    static constexpr unsigned int kRingBytes = 614400;
    static constexpr unsigned int kRefillThreshold = 327680;
    static constexpr unsigned int kFileHeaderBytes = 68;
    static constexpr unsigned int kGroupHeaderBytes = 20;
    static constexpr unsigned int kRecordHeadBytes = 12;

    enum ParseState : int32_t {
        PARSE_FILE_HEADER = 0,
        PARSE_GROUP_HEADER = 1,
        PARSE_RECORD_HEAD = 2,
        PARSE_AUDIO_RECORD = 3,
        PARSE_VIDEO_RECORD = 4,
        PARSE_END = 5,
    };

    ORV_IMPLEMENT_REFCOUNT

    MoviePlayer(int width, int height, bool pal);
    ~MoviePlayer() override;
    // The frame buffer and the audio buffer could be made.
    bool IsComplete() const { return m_pFrameBuffer && m_pAudio; }

    void Load(const char* name) override;
    void Eject() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    bool Seek(double) override { return false; }
    PlayerState GetPlayerState() override { return m_State; }
    double GetCurrentPosition() override { return 0.0; }
    void SetAudioPan(float) override {}
    float GetAudioPan() override { return 0.0f; }
    void SetAudioVolume(float volume) override;
    float GetAudioVolume() override;
    void RegisterEventCallback(IOrvMoviePlayerCallback* callback) override { m_pCallback = callback; }
    void UnregisterEventCallback() override { m_pCallback = nullptr; }
    void SetVideoAutoClear(bool) override {}
    unsigned int GetFrameRate() override { return 0; }
    unsigned int GetBitRate() override { return 0; }

    void Init() override {}
    bool GetVideoOrigin(short*, short*) override { return false; }
    bool SetVideoOrigin(short, short) override { return false; }
    bool GetRectangle(MPRectangle*) override { return false; }
    bool SetRectangle(MPRectangle*) override { return false; }
    void Render() override {}
    TextureFormat GetTextureFormat() override { return TEXTURE_FORMAT_YUV; }
    bool SetTextureFormat(TextureFormat) override { return false; }
    void* GetLockedTextureMemory(MPRectangle*) override { return nullptr; }
    void UnlockTextureMemory() override {}

    // One service step.
    void DoWork();

    static MoviePlayer* s_pCurrent;

    ParseState GetParseState() const { return m_ParseState; }
    const void* GetFrameBuffer() const { return m_pFrameBuffer; }
    MovieAudioBuffer* GetAudioBuffer() { return m_pAudio; }
    MovieReadBuffer* GetReadBuffer() { return m_pRead; }
    int GetSlotsInUse() const;
    int GetSlotsAllocated() const { return m_SlotsAllocated; }
    bool HasSound() const { return m_HasSound; }

private:
    struct Slot {
        bool inUse = false;
        uint32_t number = 0;
        unsigned char* picture = nullptr;
    };

    void StepFileHeader();
    void StepGroupHeader();
    void StepRecordHead();
    void StepAudioRecord();
    void StepVideoRecord();
    void StepEnd();
    // After an audio or video record: the next parse state.
    void EndTest();
    // Reads from the ring; false when the bytes are not there yet (and ends a movie whose bytes
    // can never come).
    bool Read(void* destination, unsigned int bytes);
    void Decode(uint32_t number, uint16_t kind, unsigned int bytes);
    bool SlotFree() const;
    void Present();
    void ClearScreen();
    void FreePictures();
    void FreeDecodeBuffers();
    // Ends a movie that cannot go on: one debug line now, the stop and the end event at the
    // next service.
    void Fail(const char* what);
    void SendEnd();
    // Starts the clock once decoding can get no further ahead: the sound stream, or the
    // millisecond clock of a silent movie.
    void StartClock();

    bool m_Texture = false;
    PlayerState m_State = STATE_EMPTY;
    IOrvMoviePlayerCallback* m_pCallback = nullptr;
    MoviePlayerUtil m_Util;
    MovieAudioBuffer* m_pAudio = nullptr;
    MovieReadBuffer* m_pRead = nullptr;
    ParseState m_ParseState = PARSE_FILE_HEADER;
    unsigned char* m_pRecord = nullptr;
    unsigned int m_RecordBytes = 0;
    uint32_t m_VideoLeft = 0, m_AudioLeft = 0;
    uint32_t m_Interval = 0;
    bool m_HasSound = false;
    uint32_t m_GroupVideoLeft = 0, m_GroupAudioLeft = 0;
    uint32_t m_BaseNumber = 0, m_GroupVideoCount = 0;
    // The display numbers a group can use: its video count, but no more than the file has left.
    uint32_t m_GroupNumbers = 0;
    HostVcodecSequence m_Sequence{};
    void* m_pWork = nullptr;
    uint16_t m_RecordType = 0, m_RecordKind = 0;
    uint32_t m_RecordSize = 0, m_RecordWord = 0;
    unsigned char* m_pFrameBuffer = nullptr;
    unsigned int m_PictureBytes = 0;
    Slot m_Slots[kSlots];
    int m_SlotsAllocated = 0;
    int m_Older = -1, m_Newer = -1;
    bool m_ClockStarted = false;
    unsigned int m_ClockStart = 0;
    unsigned int m_PauseTime = 0;
    // The sound stream has been started for this run of the movie.
    bool m_SoundStarted = false;
    bool m_SoundStartPending = false;
    int32_t m_ScreenWidth = 0, m_ScreenHeight = 0;
    bool m_Pal = false;
    bool m_EndPending = false;
    bool m_Failed = false;
};
