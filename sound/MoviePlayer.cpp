/*
 * Plays a movie file as a state machine: each DoWork call takes at most one parsing step and then,
 * while playing, shows the picture that is due. A step that lacks file data, queue room or a free
 * slot returns with the state unchanged and is tried again on the next call. Audio records go to
 * the MovieAudioBuffer, pictures to numbered slots. Present picks among the slots by the sound's
 * played time or, in a silent movie, by a millisecond clock. Errors pass through Fail, and the
 * next DoWork stops the movie and sends the end event.
 */
#include "MoviePlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "byte_order.h"
#include "orvDebug.h"
#include "orvMemory.h"
#include "orvTime.h"
#include "os.h"
#include "vi.h"

MoviePlayer* MoviePlayer::s_pCurrent = nullptr;

// Negative sizes become 0, and with either size 0 there is no frame buffer: pictures are then
// decoded and released but not drawn. A frame takes two bytes per pixel, so 640 by 480 needs
// 614400 bytes.
MoviePlayer::MoviePlayer(int width, int height, bool pal)
    : m_ScreenWidth(width > 0 ? width : 0), m_ScreenHeight(height > 0 ? height : 0), m_Pal(pal) {
    s_pCurrent = this;
    m_Util.SetDestinationWidth(static_cast<unsigned int>(m_ScreenWidth));
    m_pAudio = new (m_Allocator) MovieAudioBuffer();
    if (m_pAudio && !m_pAudio->IsComplete()) {
        m_pAudio->Release();
        m_pAudio = nullptr;
    }
    const unsigned int frameBytes = static_cast<unsigned int>(m_ScreenWidth) * static_cast<unsigned int>(m_ScreenHeight) * 2;
    if (frameBytes) m_pFrameBuffer = static_cast<unsigned char*>(orvMemoryAllocAligned(m_Allocator, frameBytes, 32));
    hostViConfigure(pal ? &hostViPal528IntDf : &hostViNtsc480IntDf);
    ClearScreen();
    hostViWaitForRetrace();
    hostViWaitForRetrace();
}

MoviePlayer::~MoviePlayer() {
    if (s_pCurrent == this) s_pCurrent = nullptr;
    // Eject unloads the audio and blackens the frame buffer, so both are released only after it.
    if (m_State != STATE_EMPTY) Eject();
    if (m_pAudio) m_pAudio->Release();
    m_pAudio = nullptr;
    if (m_pFrameBuffer) orvMemoryFreeAligned(m_Allocator, m_pFrameBuffer);
    m_pFrameBuffer = nullptr;
}

void MoviePlayer::ClearScreen() {
    if (!m_pFrameBuffer) return;
    const size_t bytes = size_t{static_cast<unsigned int>(m_ScreenWidth)} * static_cast<unsigned int>(m_ScreenHeight) * 2;
    for (size_t i = 0; i < bytes; i += 4) {
        // Four bytes hold two pixels that share their colour: luma 16 with chroma 128 is video
        // black, whereas zeros would show as green.
        m_pFrameBuffer[i] = 16;
        m_pFrameBuffer[i + 1] = 128;
        m_pFrameBuffer[i + 2] = 16;
        m_pFrameBuffer[i + 3] = 128;
    }
    // The video hardware reads main memory, so pixels still in the processor's cache have to be
    // written out before the buffer is shown.
    hostOsFlushDataCache(m_pFrameBuffer, static_cast<uint32_t>(bytes));
    hostViSetBlack(false);
    hostViSetNextFrameBuffer(m_pFrameBuffer);
    hostViFlush();
    hostViWaitForRetrace();
}

void MoviePlayer::FreePictures() {
    for (Slot& slot : m_Slots) {
        if (slot.picture) orvMemoryFreeAligned(m_Allocator, slot.picture);
        slot = Slot{};
    }
    m_SlotsAllocated = 0;
    // These are indices into the slots just emptied, so they must not outlive them.
    m_Older = m_Newer = -1;
}

void MoviePlayer::FreeDecodeBuffers() {
    if (m_pRecord) orvMemoryFree(m_Allocator, m_pRecord);
    if (m_pWork) orvMemoryFree(m_Allocator, m_pWork);
    m_pRecord = nullptr;
    m_pWork = nullptr;
    m_RecordBytes = 0;
    // The sequence was given m_pWork by hostVcodecSetBuffer, so it is reset together with that
    // memory.
    m_Sequence = HostVcodecSequence{};
}

// Only sets the player up; reading starts with the next DoWork, even before Play, so that sound
// and pictures are buffered in advance. A missing read buffer is reported through the end event,
// not to the caller.
void MoviePlayer::Load(const char* name) {
    if (m_State != STATE_EMPTY) Eject();
    m_pRead = new (m_Allocator) MovieReadBuffer(name, kRingBytes, kRefillThreshold);
    m_State = STATE_LOADED;
    m_ParseState = PARSE_FILE_HEADER;
    m_ClockStarted = false;
    m_SoundStarted = false;
    m_SoundStartPending = false;
    m_EndPending = false;
    m_Failed = false;
    if (!m_pRead) Fail("no memory for the read buffer");
}

void MoviePlayer::Eject() {
    FreePictures();
    ClearScreen();
    FreeDecodeBuffers();
    if (m_pAudio) m_pAudio->Unload();
    if (m_pRead) {
        m_pRead->Detach();
        m_pRead->Release();
        m_pRead = nullptr;
    }
    m_State = STATE_EMPTY;
    m_EndPending = false;
    // Stop leaves this flag alone, so a failed movie stays idle until it is ejected or loaded
    // again.
    m_Failed = false;
}

// From the loaded state this only permits the clock to start; StartClock does so once the buffers
// are full or the records have run out. After a pause, sound waits for an outstanding file read,
// and DoWork then starts it.
void MoviePlayer::Play() {
    if (m_State == STATE_EMPTY) return;
    if (m_State == STATE_PAUSED) {
        if (m_HasSound && m_SoundStarted) {
            if (m_pRead && m_pRead->IsFileReadOutstanding()) {
                m_SoundStartPending = true;
            } else if (m_pAudio) {
                m_pAudio->Play();
            }
        } else if (m_ClockStarted) {
            // The silent clock does not count the pause.
            m_ClockStart += orvTimeGetMilliseconds() - m_PauseTime;
        }
    }
    m_State = STATE_PLAYING;
}

void MoviePlayer::Pause() {
    if (m_State != STATE_PLAYING) return;
    m_State = STATE_PAUSED;
    m_SoundStartPending = false;
    // Play moves the silent clock on by the length of the pause: started at 1000, paused at 3000
    // and resumed at 8000, the start becomes 6000 and the movie goes on from 2000 ms.
    m_PauseTime = orvTimeGetMilliseconds();
    if (m_pAudio) m_pAudio->Stop();
}

// Rewinds rather than closes: the file stays attached and the parser returns to the file header,
// so later DoWork calls buffer the movie again from its beginning. It sends no event.
void MoviePlayer::Stop() {
    if (m_State == STATE_EMPTY) return;
    FreePictures();
    ClearScreen();
    if (m_pAudio) m_pAudio->Unload();
    if (m_pRead) m_pRead->Reset();
    m_State = STATE_LOADED;
    m_ClockStarted = false;
    m_SoundStarted = false;
    m_SoundStartPending = false;
    FreeDecodeBuffers();
    m_ParseState = PARSE_FILE_HEADER;
    m_EndPending = false;
}

void MoviePlayer::SetAudioVolume(float volume) {
    if (m_pAudio) m_pAudio->SetAudioVolume(volume);
}

float MoviePlayer::GetAudioVolume() {
    return m_pAudio ? m_pAudio->GetAudioVolume() : 0.0f;
}

int MoviePlayer::GetSlotsInUse() const {
    int n = 0;
    for (const Slot& slot : m_Slots) n += slot.inUse;
    return n;
}

// Takes nothing down itself, because it is called in the middle of a step whose buffers are in
// use. The caller must return at once; the next DoWork does the stopping.
void MoviePlayer::Fail(const char* what) {
    char text[256];
    std::snprintf(text, sizeof text, "MoviePlayer: %s: %s\n", m_pRead ? m_pRead->GetName() : "(no file)", what);
    rDebugString_Implementation(text);
    m_EndPending = true;
    m_Failed = true;
}

void MoviePlayer::SendEnd() {
    if (!m_pCallback) return;
    IOrvMovieScreenPlayer* screen = this;
    m_pCallback->OnEvent(screen, MovieEvent_End);
}

// Does nothing before Play and nothing once the clock runs, so the steps may call it on every
// pass. For a movie with sound, starting the sound is starting the clock.
void MoviePlayer::StartClock() {
    if (m_State != STATE_PLAYING) return;
    if (m_HasSound) {
        if (m_SoundStarted || !m_pAudio) return;
        m_SoundStarted = true;
        m_pAudio->Play();
        return;
    }
    if (m_ClockStarted) return;
    m_ClockStarted = true;
    m_ClockStart = orvTimeGetMilliseconds();
}

void MoviePlayer::DoWork() {
    if (m_State == STATE_EMPTY) return;
    // Tested before m_Failed because Fail sets both flags; the other way round a failed movie
    // would never send its end event.
    if (m_EndPending) {
        m_EndPending = false;
        // The callback may drop the last outside reference, so this one keeps the player alive
        // until the call returns.
        ref<IOrvMovieScreenPlayer> self = this;
        Stop();
        SendEnd();
        return;
    }
    if (m_Failed) return;
    if (m_SoundStartPending) {
        if (m_pRead && m_pRead->IsFileReadOutstanding()) return;
        m_SoundStartPending = false;
        if (m_pAudio) m_pAudio->Play();
    }
    switch (m_ParseState) {
    case PARSE_FILE_HEADER:
        StepFileHeader();
        break;
    case PARSE_GROUP_HEADER:
        StepGroupHeader();
        break;
    case PARSE_RECORD_HEAD:
        StepRecordHead();
        break;
    case PARSE_AUDIO_RECORD:
        StepAudioRecord();
        break;
    case PARSE_VIDEO_RECORD:
        StepVideoRecord();
        break;
    // StepEnd shows pictures itself, and it may have stopped the movie and run the callback, so
    // nothing more is done after it.
    case PARSE_END:
        StepEnd();
        return;
    }
    if (m_State == STATE_PLAYING && !m_EndPending) Present();
}

// False has two meanings: with m_EndPending set the movie has failed, otherwise the bytes have not
// arrived yet and the step must leave its state as it is to be repeated.
bool MoviePlayer::Read(void* destination, unsigned int bytes) {
    if (!m_pRead) {
        Fail("no read buffer");
        return false;
    }
    if (m_pRead->ReadData(destination, bytes)) return true;
    if (m_pRead->IsFailed()) {
        Fail("cannot read the file");
    } else if (m_pRead->CannotServe(bytes)) {
        Fail("the file ends inside a record");
    }
    return false;
}

void MoviePlayer::StepFileHeader() {
    unsigned char h[kFileHeaderBytes];
    if (!Read(h, kFileHeaderBytes)) return;
    m_VideoLeft = ReadBE32(h + 28);
    m_AudioLeft = ReadBE32(h + 32);
    // Microseconds per picture, as Present uses it.
    m_Interval = ReadBE32(h + 36);
    const uint32_t largestVideo = ReadBE32(h + 40);
    const uint32_t largestAudio = ReadBE32(h + 48);
    const unsigned int channels = h[60];
    const uint32_t rate = ReadBE32(h + 64);
    m_HasSound = m_AudioLeft > 0;
    // Every field sizes or divides something below: one the player cannot use ends the movie.
    if (m_Interval == 0) return Fail("frame interval 0");
    hostVcodecInitDecoder();
    if (!hostVcodecInitSeqObj(&m_Sequence, h + 52)) return Fail("video information refused");
    // A record's size includes the 4-byte word in its head, hence the lower limit; the upper one
    // lets a payload be served whole from the read ring.
    if (largestVideo < 4 || largestVideo > kRingBytes) return Fail("largest video record");
    if (m_HasSound) {
        if (largestAudio < 4 || largestAudio > kRingBytes) return Fail("largest audio record");
        if (channels != 1 && channels != 2) return Fail("audio channels");
        if (rate == 0 || rate > 48000) return Fail("audio sample rate");
        // One decoded record has to fit the one-second queue, or IsDataRequired would never turn
        // true. At 32000 Hz the limit is 32000 bytes, whatever the channel count.
        if (uint64_t{largestAudio} * channels * 2 > uint64_t{rate} * channels * 2) return Fail("audio record beyond the queue");
    }
    m_RecordBytes = std::max(largestVideo, m_HasSound ? largestAudio : 0u);
    m_pRecord = static_cast<unsigned char*>(orvMemoryAlloc(m_Allocator, m_RecordBytes));
    if (!m_pRecord) return Fail("no memory for the record buffer");
    if (m_HasSound && (!m_pAudio || !m_pAudio->Load(m_AudioLeft, largestAudio, channels, rate)))
        return Fail("no memory for the sound");
    const uint32_t work = hostVcodecBuffSize(&m_Sequence);
    // Asks for at least one byte, so that null can only mean that memory ran out.
    m_pWork = orvMemoryAlloc(m_Allocator, work ? work : 1);
    if (!m_pWork) return Fail("no memory for the decoder");
    std::memset(m_pWork, 0, work);
    hostVcodecSetBuffer(&m_Sequence, m_pWork);
    const uint64_t hv = uint64_t{m_Sequence.hSampling} * m_Sequence.vSampling;
    // One full-size luma plane plus two chroma planes reduced by the sampling: with 2 by 2
    // sampling hv is 4, so 640 by 480 takes 307200 * 6 / 4 = 460800 bytes. The next line rounds up
    // to a multiple of 32.
    const uint64_t bytes = uint64_t{m_Sequence.width} * m_Sequence.height * (hv + 2) / hv;
    m_PictureBytes = static_cast<unsigned int>((bytes + 31) & ~uint64_t{31});
    m_Older = m_Newer = -1;
    m_BaseNumber = 0;
    m_ParseState = PARSE_GROUP_HEADER;
}

void MoviePlayer::StepGroupHeader() {
    unsigned char h[kGroupHeaderBytes];
    if (!Read(h, kGroupHeaderBytes)) return;
    m_GroupVideoLeft = m_GroupVideoCount = ReadBE32(h + 8);
    m_GroupAudioLeft = ReadBE32(h + 12);
    // Numbers run from 0 inside the group and cannot pass the pictures left in the movie: a group
    // of 15 with 10 left accepts 0 to 9.
    m_GroupNumbers = std::min(m_GroupVideoCount, m_VideoLeft);
    m_ParseState = PARSE_RECORD_HEAD;
    // A group without records is followed by the next group header at once.
    if (m_GroupVideoLeft == 0 && m_GroupAudioLeft == 0) EndTest();
}

void MoviePlayer::StepRecordHead() {
    if (m_HasSound && m_pAudio) {
        // Loaded and pre-buffered: wait for Play.
        if (m_State == STATE_LOADED && m_pAudio->IsLoaded()) return;
        // Applies only after StartClock has started the sound; until then the queue and the slots
        // go on filling.
        if (m_State == STATE_PLAYING && m_SoundStarted) m_pAudio->Play();
    }
    unsigned char h[kRecordHeadBytes];
    if (!Read(h, kRecordHeadBytes)) return;
    m_RecordType = ReadBE16(h);
    m_RecordKind = ReadBE16(h + 2);
    m_RecordSize = ReadBE32(h + 4);
    // For audio this is the number of samples per channel, for video the picture's number in its
    // group. It is counted in the record size, so a size of 1004 leaves a payload of 1000 bytes.
    m_RecordWord = ReadBE32(h + 8);
    // Keeps size - 4 from wrapping below zero and the payload inside the record buffer.
    if (m_RecordSize < 4 || m_RecordSize > m_RecordBytes) return Fail("record size");
    if (m_RecordType == 0) {
        // The counts are unsigned and are lowered after each record, so a surplus record has to be
        // stopped before it wraps them. This also rejects audio in a silent movie.
        if (m_GroupAudioLeft == 0 || m_AudioLeft == 0) return Fail("audio record beyond the counts");
        m_ParseState = PARSE_AUDIO_RECORD;
    } else {
        if (m_GroupVideoLeft == 0 || m_VideoLeft == 0) return Fail("video record beyond the counts");
        m_ParseState = PARSE_VIDEO_RECORD;
    }
}

void MoviePlayer::StepAudioRecord() {
    if (!m_pAudio) return;
    if (!m_pAudio->IsDataRequired()) {
        // The queue is full: only the sound can make room.
        StartClock();
        return;
    }
    if (!Read(m_pRecord, m_RecordSize - 4)) return;
    if (!m_pAudio->DecodeData(m_pRecord, m_RecordSize - 4, m_RecordWord, m_RecordKind))
        return Fail("audio record refused");
    // Lowered only after a successful decode, which keeps it in step with the audio buffer's own
    // count of remaining records.
    --m_AudioLeft;
    --m_GroupAudioLeft;
    EndTest();
}

// Slots are allocated on demand, so there is also room while fewer than kSlots exist.
bool MoviePlayer::SlotFree() const {
    if (m_SlotsAllocated < kSlots) return true;
    for (const Slot& slot : m_Slots)
        if (!slot.inUse) return true;
    return false;
}

void MoviePlayer::StepVideoRecord() {
    if (!SlotFree()) {
        // With every slot taken only Present can free one, and it needs a running clock.
        StartClock();
        // Nothing can move when the stream waits for sound stored behind pictures that have
        // no slot to go to.
        if (m_HasSound && m_pAudio && !m_pAudio->IsLoaded() && m_pAudio->HasWaitingRequest() && m_AudioLeft > 0)
            Fail("sound stored behind more pictures than the slots hold");
        return;
    }
    if (!Read(m_pRecord, m_RecordSize - 4)) return;
    Decode(m_RecordWord, m_RecordKind, m_RecordSize - 4);
    if (m_EndPending) return;
    --m_VideoLeft;
    // Makes numbers run on across groups: after a first group of 15, picture 0 of the next one is
    // number 15 of the movie.
    if (--m_GroupVideoLeft == 0) m_BaseNumber += m_GroupVideoCount;
    EndTest();
}

// A picture that cannot be decoded is dropped without ending the movie, and the caller still
// counts it. Only a failed allocation calls Fail.
void MoviePlayer::Decode(uint32_t number, uint16_t kind, unsigned int bytes) {
    // A number the group cannot show would hold its slot for ever.
    if (number >= m_GroupNumbers) return;
    int index = -1;
    for (int i = 0; i < m_SlotsAllocated; ++i) {
        if (!m_Slots[i].inUse) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        index = m_SlotsAllocated;
        m_Slots[index].picture = static_cast<unsigned char*>(orvMemoryAllocAligned(m_Allocator, m_PictureBytes, 32));
        if (!m_Slots[index].picture) return Fail("no memory for a picture");
        ++m_SlotsAllocated;
    }
    Slot& slot = m_Slots[index];
    // Present sets a reference index to -1 when it releases that slot, and a picture that depends
    // on it is then dropped.
    auto usable = [this](int i) { return i >= 0 && m_Slots[i].inUse; };
    bool ok = false;
    if (kind == 0x10) {
        ok = hostVcodecDecodeIpic(&m_Sequence, m_pRecord, bytes, slot.picture);
    } else if (kind == 0x20) {
        ok = usable(m_Newer) && hostVcodecDecodePpic(&m_Sequence, m_pRecord, bytes, slot.picture, m_Slots[m_Newer].picture);
    } else if (kind == 0x30) {
        ok = usable(m_Older) && usable(m_Newer) &&
             hostVcodecDecodeBpic(&m_Sequence, m_pRecord, bytes, slot.picture, m_Slots[m_Older].picture,
                                  m_Slots[m_Newer].picture);
    }
    if (!ok) return;
    // Kind 0x30 is predicted from the two references but never becomes one. After 0x10 in slot 0
    // and 0x20 in slot 1, Older is 0 and Newer is 1, and a following 0x30 uses both.
    if (kind != 0x30) {
        m_Older = m_Newer;
        m_Newer = index;
    }
    slot.inUse = true;
    slot.number = m_BaseNumber + number;
}

void MoviePlayer::EndTest() {
    // The movie's totals are tested first: after the last record the group is used up too, and the
    // parser would otherwise look for another group header.
    if (m_AudioLeft == 0 && m_VideoLeft == 0) {
        m_ParseState = PARSE_END;
    } else if (m_GroupAudioLeft == 0 && m_GroupVideoLeft == 0) {
        m_ParseState = PARSE_GROUP_HEADER;
    } else {
        m_ParseState = PARSE_RECORD_HEAD;
    }
}

void MoviePlayer::StepEnd() {
    // A movie too short to fill the slots starts its clock here.
    StartClock();
    // The movie ends when its last picture has been released, even if sound is still queued. Until
    // then the state stays at PARSE_END and each DoWork comes back here.
    if (GetSlotsInUse() == 0) {
        ref<IOrvMovieScreenPlayer> self = this;
        Stop();
        SendEnd();
        return;
    }
    if (m_State == STATE_PLAYING) Present();
}

void MoviePlayer::Present() {
    uint64_t time = 0;
    if (m_HasSound) {
        if (!m_SoundStarted || !m_pAudio || !m_pAudio->IsLoaded()) return;
        time = m_pAudio->GetReferenceTime();
    } else {
        if (!m_ClockStarted) return;
        time = orvTimeGetMilliseconds() - m_ClockStart;
    }
    // With an interval of 33333, a time of 1000 ms gives picture 30. Slots numbered up to 30 are
    // released, only number 30 is drawn, and 31 onwards wait; if 30 is absent the screen keeps its
    // last picture.
    const uint64_t current = time * 1000 / m_Interval;
    int chosen = -1;
    for (int i = 0; i < m_SlotsAllocated; ++i) {
        Slot& slot = m_Slots[i];
        if (!slot.inUse || slot.number > current) continue;
        // Releasing before drawing does no harm: the memory stays allocated, and nothing is
        // decoded into it until a later DoWork.
        slot.inUse = false;
        // The slot may soon hold another picture, which must not be taken for the old reference.
        if (m_Older == i) m_Older = -1;
        if (m_Newer == i) m_Newer = -1;
        if (slot.number == current) chosen = i;
    }
    if (chosen < 0 || !m_pFrameBuffer) return;
    // The picture is written into the same buffer that is on display, so drawing starts at a
    // retrace to limit visible tearing.
    hostViWaitForRetrace();
    // A picture larger than the screen is cut to it.
    const unsigned int clipWidth = std::min(m_Sequence.width, static_cast<uint32_t>(m_ScreenWidth));
    const unsigned int clipHeight = std::min(m_Sequence.height, static_cast<uint32_t>(m_ScreenHeight));
    m_Util.Yuv4112yuv(m_Slots[chosen].picture, m_pFrameBuffer, 0, 0, m_Sequence.width, m_Sequence.height, clipWidth,
                      clipHeight);
    const uint32_t bytes = static_cast<uint32_t>(m_ScreenWidth) * static_cast<uint32_t>(m_ScreenHeight) * 2;
    hostOsFlushDataCache(m_pFrameBuffer, bytes);
    hostViSetNextFrameBuffer(m_pFrameBuffer);
    hostViFlush();
}
