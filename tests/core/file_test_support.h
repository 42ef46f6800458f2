// Shared fixture of the file-system tests: the file system over scripted drives, counted
// completion callbacks and a scripted error handler.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "orvDebug.h"
#include "orvFile.h"
#include "orvFileSystem.h"
#include "orvInstanceDrive.h"
#include "orvRequest.h"
#include "os_control.h"
#include "support/scripted_drive.h"

// Counts its calls and references; `onComplete` may do what a client's callback would.
class CompletionProbe final : public IOrvFileCompletionCallback, public IOrvDriveCompletionCallback {
public:
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    void OnFileOperationsComplete(void* user) override { Hit(user); }
    void OnDriveOperationsComplete(void* user) override { Hit(user); }
    void Hit(void* user) {
        ++calls;
        users.push_back(user);
        if (onComplete) onComplete(user);
    }
    IOrvFileCompletionCallback* File() { return this; }
    IOrvDriveCompletionCallback* Drive() { return this; }
    int refs = 0, calls = 0;
    std::vector<void*> users;
    std::function<void(void*)> onComplete;
};

// Answers from `answers` (false when it runs out) and records what it was told.
class ScriptedErrorHandler final : public IOrvDriveErrorCallback {
public:
    struct Call {
        orvFileError error;
        std::string drive;
        std::string message;
    };
    bool OnDriveError(orvFileError error, const char* driveName, const char* message, void*) override {
        calls.push_back({error, driveName, message});
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<bool> answers;
    std::vector<Call> calls;
};

inline std::string g_debugText;
inline void CaptureDebug(const char* text) { g_debugText += text; }

class FileSystemTest : public ::testing::Test {
protected:
    static constexpr int kId = 16;

    void SetUp() override {
        TestAllocator::Registered(kId);
        hostOsControlSetVirtualTime(true);
        g_debugText.clear();
        g_pDebugHandler = CaptureDebug;
        ScriptedDrive::Install();
        ScriptedDrive::s_OnCreate = [this](ScriptedDrive& d) {
            if (onCreate) onCreate(d);
        };
        orvFileInitialize(poolSize, 38, kId);
    }
    void TearDown() override {
        DropHolders();
        orvFileTerminate();
        ScriptedDrive::Uninstall();
        g_pDebugHandler = rDebuggerString_Implementation;
        if (checkLeaks) {
            EXPECT_EQ(ScriptedDrive::s_Alive, 0);
            EXPECT_EQ(orvFileSystem::s_DriveCount, 0);
            EXPECT_EQ(orvFile::s_CurrentOpenFiles, 0u);
            EXPECT_EQ(TestAllocator::Registered(kId).Live(), 0);
        }
    }

    // The DVD drive, created on first use, with the files the test put on it.
    ScriptedDrive* Dvd() { return Drive("DVD:"); }
    ScriptedDrive* Drive(const char* name) {
        orvDrive* d = nullptr;
        orvFileSystem::GetDrive(&d, name, kId);
        if (!d) return nullptr;
        // The map keeps no reference: the drive lives while a holder below keeps it.
        holders.push_back(d);
        return static_cast<ScriptedDrive*>(d);
    }
    void DropHolders() {
        for (orvDrive* d : holders) d->Release();
        holders.clear();
    }

    IOrvFile* Open(const char* name, orvFilePriority priority = orvFilePriority_1, unsigned int cache = 0,
                   orvFileOpenFlags flags = orvFileOpen_Existing) {
        IOrvFile* f = nullptr;
        orvFileOpen(&f, name, false, flags, priority, cache, kId, orvMemorySpace_Main);
        return f;
    }
    IOrvDrive* Handle(const char* name, orvFilePriority priority = orvFilePriority_1) {
        IOrvDrive* d = nullptr;
        orvDriveOpen(&d, name, priority, kId);
        return d;
    }
    static orvFile* Obj(IOrvFile* f) { return static_cast<orvFile*>(f); }

    // Services until the waiters are done (bounded), giving the number of services.
    int Pump(const std::function<bool()>& done, int limit = 10000) {
        int n = 0;
        while (!done() && n < limit) {
            orvFileService();
            ++n;
        }
        return n;
    }
    void Wait(IOrvFile* f) {
        Pump([f] { return f->CheckForCompletion(); });
    }

    std::function<void(ScriptedDrive&)> onCreate;
    std::vector<orvDrive*> holders;
    unsigned int poolSize = 100;
    bool checkLeaks = true;
};
