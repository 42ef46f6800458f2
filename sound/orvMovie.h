// The movie player's interfaces and its two entry points. One player exists at a time; it owns
// the video output while it lives and shows each picture of a movie when the sound's clock (or,
// for a silent movie, the millisecond clock) reaches it.
#pragma once
#include <cstdint>

#include "orvObject.h"

class IOrvMoviePlayer;

enum MovieEvent : int32_t {
    MovieEvent_End = 0,  // the movie has played to its end
};

struct MPRectangle {
    int16_t x, y;
    int16_t width, height;
};

class IOrvMoviePlayerCallback {
public:
    // `player` is the screen-player interface; the result is the callback's own.
    virtual int OnEvent(IOrvMoviePlayer* player, MovieEvent event) = 0;

protected:
    ~IOrvMoviePlayerCallback() = default;
};

class IOrvMoviePlayer : public IRefCount {
public:
    enum PlayerState : int32_t {
        STATE_EMPTY = 0,
        STATE_LOADED = 1,  // stopped
        STATE_PLAYING = 2,
        STATE_PAUSED = 3,
    };

    virtual void Load(const char* name) = 0;
    virtual void Eject() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual bool Seek(double seconds) = 0;
    virtual PlayerState GetPlayerState() = 0;
    virtual double GetCurrentPosition() = 0;
    virtual void SetAudioPan(float pan) = 0;
    virtual float GetAudioPan() = 0;
    virtual void SetAudioVolume(float volume) = 0;
    virtual float GetAudioVolume() = 0;
    virtual void RegisterEventCallback(IOrvMoviePlayerCallback* callback) = 0;
    virtual void UnregisterEventCallback() = 0;
    virtual void SetVideoAutoClear(bool on) = 0;
    virtual unsigned int GetFrameRate() = 0;
    virtual unsigned int GetBitRate() = 0;
};

// A player that shows its pictures on the video output.
class IOrvMovieScreenPlayer : public IOrvMoviePlayer {
public:
    virtual void Init() = 0;
    virtual bool GetVideoOrigin(short* x, short* y) = 0;
    virtual bool SetVideoOrigin(short x, short y) = 0;
    virtual bool GetRectangle(MPRectangle* rectangle) = 0;
    virtual bool SetRectangle(MPRectangle* rectangle) = 0;
    virtual void Render() = 0;

protected:
    ~IOrvMovieScreenPlayer() = default;
};

// A player that would hand its pictures over as a texture.
class IOrvMovieTexturePlayer : public IOrvMoviePlayer {
public:
    enum TextureFormat : int32_t {
        TEXTURE_FORMAT_RGB565 = 0,
        TEXTURE_FORMAT_RGBA8 = 1,
        TEXTURE_FORMAT_YUV = 2,
    };

    virtual void Init() = 0;
    virtual TextureFormat GetTextureFormat() = 0;
    virtual bool SetTextureFormat(TextureFormat format) = 0;
    virtual void* GetLockedTextureMemory(MPRectangle* rectangle) = 0;
    virtual void UnlockTextureMemory() = 0;

protected:
    ~IOrvMovieTexturePlayer() = default;
};

// Makes the one player from `allocator` for a screen of width x height (PAL or NTSC) and stores
// its screen-player interface (one reference) in *out; null when it cannot be made.
void orvMovieCreateScreenPlayer(IOrvMovieScreenPlayer** out, int allocator, int width, int height, bool pal);
// One service step of the current player, if there is one.
void orvMovieService();
