/*
 * Keeps the files of a test drive in a map and carries out the drive operations as lambdas handed
 * to Run, which answers from the script, leaves the work pending or does it at once. Pending work
 * waits in m_Pending until CheckForCompletion has been called often enough, and only then takes
 * effect. Buffers and output pointers are used when the work runs, so they must stay valid until
 * the operation completes. Handles are slot numbers, and slots hold file names, so contents are
 * looked up again for every transfer. Factory and Install put this drive behind the file system's
 * DVD and memory card names.
 */
#include "scripted_drive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "orvString.h"

std::function<void(ScriptedDrive&)> ScriptedDrive::s_OnCreate;
int ScriptedDrive::s_Alive = 0;
ScriptedDrive* ScriptedDrive::s_Last = nullptr;

ScriptedDrive::ScriptedDrive(orvFileSystem* fileSystem, const char* name) : orvDrive(fileSystem, name) {
    ++s_Alive;
    s_Last = this;
}

ScriptedDrive::~ScriptedDrive() {
    for (Search* s : m_Searches) delete s;
    --s_Alive;
    if (s_Last == this) s_Last = nullptr;
}

void ScriptedDrive::Factory(orvDrive** out, orvFileSystem* fileSystem, const char* name, int allocator) {
    auto* drive = new (allocator) ScriptedDrive(fileSystem, name);
    *out = drive;
    // The hook runs before Factory returns, so a test can add files, script steps or set the
    // latency before the caller gets to use the drive.
    if (drive && s_OnCreate) s_OnCreate(*drive);
}

void ScriptedDrive::Install() {
    orvFileSystem::s_DVDDriveFactory = Factory;
    orvFileSystem::s_MemcardDriveFactory = Factory;
}

void ScriptedDrive::Uninstall() {
    orvFileSystem::s_DVDDriveFactory = nullptr;
    orvFileSystem::s_MemcardDriveFactory = nullptr;
    s_OnCreate = nullptr;
}

void ScriptedDrive::AddFile(const std::string& name, std::vector<uint8_t> bytes) { m_Files[name] = std::move(bytes); }

void ScriptedDrive::AddPatternFile(const std::string& name, unsigned int size) {
    std::vector<uint8_t> bytes(size);
    // The pattern tells neighbouring 256-byte blocks apart: byte 0 is 0, but byte 256 is (1792 +
    // 1) & 0xFF = 1.
    for (unsigned int i = 0; i < size; ++i) bytes[i] = PatternByte(i);
    AddFile(name, std::move(bytes));
}

const std::vector<uint8_t>* ScriptedDrive::FileData(const std::string& name) const {
    auto it = m_Files.find(name);
    return it == m_Files.end() ? nullptr : &it->second;
}

void ScriptedDrive::Script(Op op, std::initializer_list<Step> steps) {
    for (const Step& s : steps) m_Script[op].push_back(s);
}

int ScriptedDrive::OpenHandles() const {
    return static_cast<int>(std::count_if(m_Slots.begin(), m_Slots.end(), [](const std::string& s) { return !s.empty(); }));
}

std::vector<uint8_t>* ScriptedDrive::DataOf(orvFileHandle handle) {
    // Handles are slot index plus one, so 0 is never valid. The contents are found by name, so an
    // open handle also yields null once its file is destroyed or the drive formatted.
    if (handle == 0 || handle > m_Slots.size() || m_Slots[handle - 1].empty()) return nullptr;
    auto it = m_Files.find(m_Slots[handle - 1]);
    return it == m_Files.end() ? nullptr : &it->second;
}

// A scripted step is used up before the latency counts: 0 and 3 return without keeping the work,
// and 2 replaces the latency with its own polls. With latency 3 and a step of result 2 and one
// poll, the call returns 2 and the next poll does the work.
template <class Work>
int ScriptedDrive::Run(Op op, Work work) {
    ++calls[op];
    if (keepLog) history.push_back(op);
    int polls = latency;
    if (!m_Script[op].empty()) {
        Step step = m_Script[op].front();
        m_Script[op].pop_front();
        if (step.result == 0) return 0;
        if (step.result == 3) {
            SetError(step.error, "Scripted failure on the test drive\n");
            return 3;
        }
        if (step.result == 2) polls = step.polls;
    }
    if (polls <= 0) return work();
    // There is room for one operation in flight, so a caller must see it complete before starting
    // another that may go pending.
    m_Pending = work;
    m_PendingPolls = polls;
    return 2;
}

int ScriptedDrive::CheckForCompletion() {
    ++calls[OpPoll];
    if (!m_Pending) {
        SetError(orvFileError_Hardware, "Nothing in flight on the test drive\n");
        return 3;
    }
    // A scripted poll does not lower m_PendingPolls, so it adds to the wait: with two polls left
    // and one scripted 0, the third poll does the work. A scripted 3 drops the work, leaving files
    // and outputs untouched.
    if (!m_Script[OpPoll].empty()) {
        Step step = m_Script[OpPoll].front();
        m_Script[OpPoll].pop_front();
        if (step.result == 3) {
            m_Pending = nullptr;
            SetError(step.error, "Scripted transfer failure on the test drive\n");
            return 3;
        }
        return 2;
    }
    if (--m_PendingPolls > 0) return 2;
    // The work is moved to a local and m_Pending cleared first, so the drive already counts as
    // idle while the work runs.
    std::function<int()> work = std::move(m_Pending);
    m_Pending = nullptr;
    return work();
}

int ScriptedDrive::Initialize() {
    return Run(OpInitialize, [this] {
        m_MediaInfo.state = 0;
        m_MediaInfo.freeBytes = 0;
        m_MediaInfo.freeEntries = 0;
        m_MediaInfo.sectorSize = sectorSize;
        std::snprintf(m_MediaInfo.name, sizeof(m_MediaInfo.name), "Scripted drive %s", m_Name);
        SetError(orvFileError_None, "");
        return 1;
    });
}

int ScriptedDrive::OpenFile(const char* name, orvFileOpenFlags flags, bool, orvFileHandle* handle,
                            unsigned int* size) {
    // The name is copied because the work may run after the caller's string is gone.
    std::string wanted = name ? name : "";
    return Run(OpOpen, [this, wanted, flags, handle, size] {
        auto it = m_Files.find(wanted);
        // Create empties a file that exists. A missing file is an error for Existing, while the
        // other flags make it, empty.
        if (it == m_Files.end() || flags == orvFileOpen_Create) {
            if (flags == orvFileOpen_Existing) {
                char text[ERROR_TEXT_MAX + 1];
                std::snprintf(text, sizeof(text), "Failed to open file %s on the test drive\n", wanted.c_str());
                SetError(orvFileError_NotFound, text);
                return 3;
            }
            it = m_Files.insert_or_assign(wanted, std::vector<uint8_t>{}).first;
        }
        // The lowest free slot is taken, so handles are reused: with 1, 2 and 3 open, closing 2
        // makes the next open return 2.
        size_t slot = 0;
        while (slot < m_Slots.size() && !m_Slots[slot].empty()) ++slot;
        if (slot == m_Slots.size()) m_Slots.emplace_back();
        m_Slots[slot] = wanted;
        *handle = slot + 1;
        *size = static_cast<unsigned int>(it->second.size());
        SetError(orvFileError_None, "");
        return 1;
    });
}

int ScriptedDrive::CloseFile(orvFileHandle* handle) {
    return Run(OpClose, [this, handle] {
        orvFileHandle h = *handle;
        if (h == 0 || h > m_Slots.size() || m_Slots[h - 1].empty()) {
            SetError(orvFileError_Hardware, "Bad handle on the test drive\n");
            return 3;
        }
        m_Slots[h - 1].clear();
        SetError(orvFileError_None, "");
        return 1;
    });
}

int ScriptedDrive::ReadFile(orvFileHandle* handle, unsigned int position, void* buffer, unsigned int bytes,
                            unsigned int* done, orvMemorySpace) {
    orvFileHandle h = *handle;
    // A granularity of 0 means no limit. With 32, a request for 100 bytes moves 32 and returns 4,
    // and the caller asks again for the rest.
    unsigned int step = std::min(bytes, m_Granularity ? m_Granularity : bytes);
    return Run(OpRead, [this, h, position, buffer, bytes, step, done] {
        std::vector<uint8_t>* data = DataOf(h);
        if (!data) {
            SetError(orvFileError_Hardware, "Bad handle on the test drive\n");
            return 3;
        }
        if (keepLog) transfers.push_back({'R', h, position, step});
        // Bytes past the end read as zeros, as the padding of a last sector would.
        auto* out = static_cast<uint8_t*>(buffer);
        // The whole step is reported as done even past the end: 8 bytes at position 8 of a 10-byte
        // file give 2 real bytes, 6 zeros and a count of 8.
        size_t available = position < data->size() ? std::min<size_t>(step, data->size() - position) : 0;
        if (available) std::memcpy(out, data->data() + position, available);
        if (available < step) std::memset(out + available, 0, step - available);
        *done = step;
        SetError(orvFileError_None, "");
        return step < bytes ? 4 : 1;
    });
}

int ScriptedDrive::WriteFile(orvFileHandle* handle, unsigned int position, const void* buffer, unsigned int bytes,
                             unsigned int* done, unsigned int* size, orvMemorySpace) {
    orvFileHandle h = *handle;
    unsigned int step = std::min(bytes, m_Granularity ? m_Granularity : bytes);
    return Run(OpWrite, [this, h, position, buffer, bytes, step, done, size] {
        std::vector<uint8_t>* data = DataOf(h);
        if (!data) {
            SetError(orvFileError_Hardware, "Bad handle on the test drive\n");
            return 3;
        }
        if (keepLog) transfers.push_back({'W', h, position, step});
        // Writing past the end grows the file and fills the gap with zeros: 4 bytes at position 10
        // of a 4-byte file make it 14 long, with bytes 4 to 9 zero.
        if (data->size() < size_t{position} + step) data->resize(size_t{position} + step);
        if (step) std::memcpy(data->data() + position, buffer, step);
        *done = step;
        *size = static_cast<unsigned int>(data->size());
        SetError(orvFileError_None, "");
        return step < bytes ? 4 : 1;
    });
}

int ScriptedDrive::Format() {
    return Run(OpFormat, [this] {
        m_Files.clear();
        SetError(orvFileError_None, "");
        return 1;
    });
}

int ScriptedDrive::DestroyFile(const char* name) {
    std::string wanted = name ? name : "";
    return Run(OpDestroyFile, [this, wanted] {
        if (!m_Files.erase(wanted)) {
            SetError(orvFileError_NotFound, "No such file on the test drive\n");
            return 3;
        }
        SetError(orvFileError_None, "");
        return 1;
    });
}

int ScriptedDrive::FindFirst(const char* pattern, IOrvDrive::DirectoryInfo* info, orvDriveSearch* search) {
    std::string wanted = pattern ? pattern : "";
    if (size_t colon = wanted.find(':'); colon != std::string::npos) wanted.erase(0, colon + 1);
    while (!wanted.empty() && wanted[0] == '\\') wanted.erase(0, 1);
    return Run(OpFindFirst, [this, wanted, info, search] {
        // The caller passes either None or a search still open on this drive, which is closed
        // before the new one takes its place.
        if (*search != orvDriveSearch_None) {
            auto* old = reinterpret_cast<Search*>(*search);
            m_Searches.erase(old);
            delete old;
            *search = orvDriveSearch_None;
        }
        auto* s = new Search{wanted, {}};
        m_Searches.insert(s);
        *search = reinterpret_cast<orvDriveSearch>(s);
        return NextMatch(search, info);
    });
}

int ScriptedDrive::FindNext(orvDriveSearch* search, IOrvDrive::DirectoryInfo* info) {
    return Run(OpFindNext, [this, search, info] { return NextMatch(search, info); });
}

int ScriptedDrive::NextMatch(orvDriveSearch* search, IOrvDrive::DirectoryInfo* info) {
    auto* s = reinterpret_cast<Search*>(*search);
    if (*search == orvDriveSearch_None || !m_Searches.count(s)) {
        SetError(orvFileError_NotFound, "No search open on the test drive\n");
        return 3;
    }
    // The search resumes from the last name given rather than from an iterator, so files may be
    // added or destroyed between calls.
    auto it = s->after.empty() ? m_Files.begin() : m_Files.upper_bound(s->after);
    for (; it != m_Files.end(); ++it) {
        if (orvStringMatchesWildCardPattern(it->first.c_str(), s->pattern.c_str())) break;
    }
    if (it == m_Files.end()) {
        // Running out of names is a success with type 2 and an empty name, and the search stays
        // open until FindCloseX or a new FindFirst.
        info->type = 2;
        info->name[0] = '\0';
    } else {
        s->after = it->first;
        info->type = 0;
        std::snprintf(info->name, sizeof(info->name), "%s", it->first.c_str());
    }
    SetError(orvFileError_None, "");
    return 1;
}

int ScriptedDrive::FindCloseX(orvDriveSearch* search) {
    return Run(OpFindClose, [this, search] {
        if (*search != orvDriveSearch_None) {
            auto* s = reinterpret_cast<Search*>(*search);
            if (m_Searches.erase(s)) delete s;
            *search = orvDriveSearch_None;
        }
        SetError(orvFileError_None, "");
        return 1;
    });
}
