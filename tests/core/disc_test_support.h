// Shared fixture of the disc-drive and archive tests: the file system over the host disc, the
// disc being a temporary host folder the test fills.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "dvd_control.h"
#include "orvDebug.h"
#include "orvFile.h"
#include "orvFileSystem.h"
#include "orvGcnDVDDrive.h"
#include "os_control.h"
#include "support/temp_folder.h"

// Answers from `answers` (false when it runs out) and records what it was told.
class RecordingErrorHandler final : public IOrvDriveErrorCallback {
public:
    struct Call {
        orvFileError error;
        std::string message;
    };
    bool OnDriveError(orvFileError error, const char*, const char* message, void*) override {
        calls.push_back({error, message});
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<bool> answers;
    std::vector<Call> calls;
};

class DiscTest : public ::testing::Test {
protected:
    static constexpr int kId = 17;

    void SetUp() override {
        TestAllocator::Registered(kId).Clear();
        TestAllocator::Registered(orvGcnDVDDrive::BOUNCE_ALLOCATOR).Clear();
        hostOsControlSetVirtualTime(true);
        hostDvdControlReset();
        hostDvdControlSetRoot(disc.path().c_str());
        orvFileInitialize(100, 38, kId);
    }
    void TearDown() override {
        for (IOrvFile* f : files) f->Release();
        files.clear();
        orvFileTerminate();
        EXPECT_EQ(orvFileSystem::s_DriveCount, 0);
        EXPECT_EQ(orvFile::s_CurrentOpenFiles, 0u);
        EXPECT_EQ(TestAllocator::Registered(kId).Live(), 0);
        EXPECT_EQ(TestAllocator::Registered(orvGcnDVDDrive::BOUNCE_ALLOCATOR).Live(), 0);
        EXPECT_EQ(hostDvdControlOpenFiles(), 0);
        hostDvdControlReset();
    }

    // Writes a file onto the disc and mounts the disc again so that it is seen.
    void Put(const std::string& path, const std::string& bytes) {
        disc.Write(path, bytes);
        hostDvdControlRemount();
    }

    // Opens a file (released at the end of the test) and waits for the open.
    IOrvFile* Open(const char* name, unsigned int cache = 0) {
        IOrvFile* f = nullptr;
        orvFileOpen(&f, name, false, orvFileOpen_Existing, orvFilePriority_1, cache, kId, orvMemorySpace_Main);
        if (f) {
            files.push_back(f);
            f->WaitForCompletion();
        }
        return f;
    }

    // The whole of an open file, read in one request.
    static std::string ReadAll(IOrvFile* f) {
        std::string data(f->GetSize(), '\0');
        f->SetPositionAsync(0);
        f->ReadAsync(data.data(), f->GetSize(), orvMemorySpace_Main);
        f->WaitForCompletion();
        return data;
    }

    // The disc drive, created on first use; the caller releases it.
    orvGcnDVDDrive* Drive() {
        orvDrive* d = nullptr;
        orvFileSystem::GetDrive(&d, "DVD:", kId);
        return static_cast<orvGcnDVDDrive*>(d);
    }

    static std::string Pattern(size_t n, int seed = 0) {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
        return s;
    }

    TempFolder disc;
    std::vector<IOrvFile*> files;
};
