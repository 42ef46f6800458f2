/*
 * Feeds sample data from a file through a chain of asynchronous operations: each stage queues
 * work, asks for one completion and records in m_Step what that completion will mean. Opening
 * leads straight to Finish when a format was given, otherwise by way of the header read; after
 * that the source alternates between idle and reading data. The data reads set no position of
 * their own: Finish places the file once and each read goes on from where the last one ended.
 */
#include "orvSoundFileDataSource.h"

#include <cstdio>
#include <cstring>

#include "orvDebug.h"
#include "orvMemory.h"
#include "orvSoundHalFileHeader.h"

namespace {

constexpr int kFileAllocator = 1;
constexpr unsigned int kHeaderBlockBytes = orvSoundHalFileHeader::kSize + 64;
// The block is 32-byte aligned, so this offset keeps the read's destination aligned as well and
// leaves 32 spare bytes on either side of the header.
constexpr unsigned int kHeaderOffsetInBlock = 32;

}  // namespace

IOrvSoundFileDataSource* orvSoundFileDataSourceCreate(int allocator) {
    return orvSoundObjectCreate<orvSoundFileDataSource>("orvSoundFileDataSource", allocator);
}

orvSoundFileDataSource::~orvSoundFileDataSource() {
    FreeHeaderBlock();
    m_xCallback = nullptr;
    m_xFormat = nullptr;
    m_xFile = nullptr;
}

IOrvSoundHalDataSource::State orvSoundFileDataSource::GetState() {
    switch (m_Step) {
    case STEP_IDLE:
    case STEP_READING_DATA:
        return STATE_READY;
    case STEP_FAILED:
        return STATE_FAILED;
    default:
        return STATE_NOT_READY;
    }
}

void orvSoundFileDataSource::InitializeFromFileName(const char* name, unsigned int position,
                                                    IOrvSoundHalAudioFormat::SizeType type,
                                                    IOrvSoundHalAudioFormat* format) {
    IOrvFile* file = nullptr;
    if (name) orvFileOpen(&file, name, false, orvFileOpen_Existing, orvFilePriority_1, 0, kFileAllocator, orvMemorySpace_Main);
    if (!file) {
        m_xFormat = format;
        Fail(name ? "no drive" : "no name", name);
        return;
    }
    InitializeFromFile(file, position, type, format);
    file->Release();
}

void orvSoundFileDataSource::InitializeFromFile(IOrvFile* file, unsigned int position,
                                                IOrvSoundHalAudioFormat::SizeType type,
                                                IOrvSoundHalAudioFormat* format) {
    m_xFormat = format;
    m_StartPosition = position;
    m_StartType = type;
    m_Step = STEP_OPENING;
    m_xFile = file;
    if (!file) {
        Fail("no file");
        return;
    }
    file->AddCompletionCallback(this, nullptr);
}

void orvSoundFileDataSource::OnFileOperationsComplete(void*) {
    switch (m_Step) {
    case STEP_OPENING:
        OnOpened();
        break;
    case STEP_READING_HEADER:
        OnHeaderRead();
        break;
    case STEP_READING_DATA:
        OnDataRead();
        break;
    default:
        break;
    }
}

void orvSoundFileDataSource::OnOpened() {
    if (!m_xFile->IsOpen()) {
        Fail("cannot open");
        return;
    }
    // Even a given format finds its data behind the header.
    if (m_xFile->GetSize() < orvSoundHalFileHeader::kSize) {
        Fail("size");
        return;
    }
    if (m_xFormat) {
        Finish();
        return;
    }
    m_pHeaderBlock = orvMemoryAllocAligned(kFileAllocator, kHeaderBlockBytes, 32);
    if (!m_pHeaderBlock) {
        Fail("no memory for the header");
        return;
    }
    m_Step = STEP_READING_HEADER;
    // The completion is asked for last, after the seek and the read are queued, because
    // OnHeaderRead takes the bytes in the block as read.
    m_xFile->SetPositionAsync(0);
    m_xFile->ReadAsync(static_cast<unsigned char*>(m_pHeaderBlock) + kHeaderOffsetInBlock,
                       orvSoundHalFileHeader::kSize, orvMemorySpace_Main);
    m_xFile->AddCompletionCallback(this, nullptr);
}

void orvSoundFileDataSource::OnHeaderRead() {
    if (m_xFile->GetLastError() != orvFileError_None) {
        Fail("header read");
        return;
    }
    orvSoundHalFileHeader header;
    std::memcpy(header.m_Bytes, static_cast<unsigned char*>(m_pHeaderBlock) + kHeaderOffsetInBlock,
                orvSoundHalFileHeader::kSize);
    FreeHeaderBlock();
    header.ConvertToPlatformEndian();
    if (const char* field = header.Check(m_xFile->GetSize())) {
        Fail(field);
        return;
    }
    IOrvSoundHalAudioFormat* format = orvSoundHalAudioFormatCreate(m_Allocator);
    m_xFormat = format;
    if (!format || !header.InitializeAudioFormat(format, m_Allocator)) {
        Fail("no memory for the format");
        return;
    }
    Finish();
}

// Going through bytes to frames and back rounds the start down to a frame boundary. With stereo
// ENCODING_GADP (16 bytes and 14 samples a frame) a start of 100 samples is 114 bytes, hence frame
// 7 and byte 112; 1600 bytes of sample data hold 100 frames, so 93 remain.
void orvSoundFileDataSource::Finish() {
    IOrvSoundHalAudioFormat* format = m_xFormat;
    unsigned int startBytes = format->ConvertSizeType(IOrvSoundHalAudioFormat::SIZE_BYTES, m_StartPosition, m_StartType);
    unsigned int startFrames = format->BytesToFrames(startBytes);
    startBytes = format->FramesToBytes(startFrames);
    // The subtraction cannot wrap, since OnOpened has refused files shorter than the header. A
    // part frame at the end is not counted.
    unsigned int frames = format->BytesToFrames(m_xFile->GetSize() - orvSoundHalFileHeader::kSize);
    // A start at or past the end leaves nothing to read.
    m_RemainingFrames = frames > startFrames ? frames - startFrames : 0;
    m_Step = STEP_IDLE;
    m_xFile->SetPositionAsync(orvSoundHalFileHeader::kSize + startBytes);
}

void orvSoundFileDataSource::GetFramesAsync(void* buffer, orvMemorySpace space, unsigned int frames,
                                            IOrvSoundHalDataSourceCallback* callback) {
    if (frames > m_RemainingFrames) frames = m_RemainingFrames;
    // With nothing left, or while the source is not idle, the answer comes inside this call; a
    // read already under way keeps its own callback and count.
    if (frames == 0 || m_Step != STEP_IDLE) {
        if (callback) callback->OnDataSourceFramesLoaded(0);
        return;
    }
    m_Step = STEP_READING_DATA;
    m_ReadFrames = frames;
    m_xCallback = callback;
    m_xFile->ReadAsync(buffer, m_xFormat->FramesToBytes(frames), space);
    m_xFile->AddCompletionCallback(this, nullptr);
}

void orvSoundFileDataSource::OnDataRead() {
    unsigned int frames = m_ReadFrames;
    if (m_xFile->GetLastError() != orvFileError_None) {
        // A failed read ends the data: nothing of it is delivered and nothing more is read.
        frames = 0;
        m_RemainingFrames = 0;
    } else {
        m_RemainingFrames -= frames;
    }
    m_ReadFrames = 0;
    m_Step = STEP_IDLE;
    // The step is idle and the member empty before the call, so the callback can ask for the next
    // frames from inside it; the local reference keeps it alive until it returns.
    ref<IOrvSoundHalDataSourceCallback> callback = m_xCallback;
    m_xCallback = nullptr;
    if (callback) callback->OnDataSourceFramesLoaded(frames);
}

void orvSoundFileDataSource::Fail(const char* what, const char* name) {
    // The file's own name is fetched and printed while m_xFile still holds the file; the reference
    // is dropped only at the end.
    if (!name) name = m_xFile ? m_xFile->GetFilename() : nullptr;
    char text[384];
    std::snprintf(text, sizeof text, "orvSoundFileDataSource: %s: %s\n", name ? name : "(no file)", what);
    rDebugString_Implementation(text);
    FreeHeaderBlock();
    // From here on GetFramesAsync turns back before it would touch the null m_xFile, and a late
    // completion is ignored.
    m_Step = STEP_FAILED;
    m_RemainingFrames = 0;
    m_xFile = nullptr;
}

void orvSoundFileDataSource::FreeHeaderBlock() {
    if (m_pHeaderBlock) orvMemoryFreeAligned(kFileAllocator, m_pHeaderBlock);
    m_pHeaderBlock = nullptr;
}
