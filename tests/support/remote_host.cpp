/*
 * Plays the far end of an orvDbgCom channel by serving file commands from a local folder.
 * Constructing a FakeRemoteChannel installs a layer whose functions reach it through one global
 * pointer. SendAsync and ReceiveAsync only record a request and a buffer; Service later completes
 * the send, has Answer run the request on real files, and copies the reply into the waiting
 * buffer. Open files and searches are kept under handles from a shared counter, so later requests
 * build on state left by earlier ones.
 */
#include "remote_host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "byte_order.h"
#include "orvDbgCom_control.h"
#include "orvString.h"

namespace {

FakeRemoteChannel* g_Channel = nullptr;

void Create(unsigned int, IOrvDbgComChannel** out, int) {
    if (g_Channel && g_Channel->createChannel) {
        // The caller gets a reference of its own; when creation is refused, *out keeps its
        // previous value.
        g_Channel->AddRef();
        *out = g_Channel;
    }
}

void ServiceAll() {
    if (g_Channel) g_Channel->Service();
}

std::string Name(const unsigned char* field) {
    size_t n = 0;
    while (n < 260 && field[n]) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

void PutName(unsigned char* field, const std::string& name) {
    std::memset(field, 0, 260);
    // At most 259 bytes are copied into the zeroed field, so a terminator always remains.
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), 259));
}

}  // namespace

FakeRemoteChannel::FakeRemoteChannel(std::string folder) : folder_(std::move(folder)) {
    g_Channel = this;
    // Static, so the address stays valid after the constructor returns; the table holds no
    // per-channel data, so successive channels can share it.
    static const orvDbgComLayer layer{Create, ServiceAll};
    orvDbgComControlSetLayer(&layer);
}

FakeRemoteChannel::~FakeRemoteChannel() {
    for (auto& f : files_) std::fclose(f.second);
    if (sendCallback_) sendCallback_->Release();
    if (receiveCallback_) receiveCallback_->Release();
    orvDbgComControlSetLayer(nullptr);
    g_Channel = nullptr;
}

void FakeRemoteChannel::SendAsync(const void* buffer, unsigned int bytes, IOrvDbgComChannelSendCallback* callback) {
    auto p = static_cast<const unsigned char*>(buffer);
    // Copied, so the sender may reuse its buffer. A second send before Service replaces this
    // request, though both stay in requests.
    lastRequest_.assign(p, p + bytes);
    requests.push_back(lastRequest_);
    // The new callback is retained before the old one is released, so passing the same object
    // again cannot destroy it in between.
    if (callback) callback->AddRef();
    if (sendCallback_) sendCallback_->Release();
    sendCallback_ = callback;
    sendPending_ = true;
}

void FakeRemoteChannel::ReceiveAsync(void* buffer, unsigned int bytes, IOrvDbgComChannelReceiveCallback* callback) {
    receiveSizes.push_back(bytes);
    if (callback) callback->AddRef();
    if (receiveCallback_) receiveCallback_->Release();
    receiveCallback_ = callback;
    receiveBuffer_ = static_cast<unsigned char*>(buffer);
    receiveBytes_ = bytes;
}

void FakeRemoteChannel::Service() {
    if (!sendPending_) return;
    // Cleared before the callback runs, so a send started inside OnSendComplete stays pending for
    // the next Service.
    sendPending_ = false;
    if (IOrvDbgComChannelSendCallback* cb = sendCallback_) {
        sendCallback_ = nullptr;
        cb->OnSendComplete(!failSend);
        cb->Release();
    }
    // Tested after the send callback, so a receive posted from within it is answered in this same
    // pass. A held request is not run, and later Service calls do not pick it up.
    if (failSend || holdReplies || !receiveCallback_) return;
    std::vector<unsigned char> reply = Answer(lastRequest_);
    if (tamper) tamper(reply);
    unsigned int n = static_cast<unsigned int>(std::min<size_t>(reply.size(), receiveBytes_));
    std::memcpy(receiveBuffer_, reply.data(), n);
    IOrvDbgComChannelReceiveCallback* cb = receiveCallback_;
    // The slot is emptied first so that OnReceiveComplete can post the next receive; the local
    // pointer keeps the reference until Release.
    receiveCallback_ = nullptr;
    cb->OnReceiveComplete(!failReceive, failReceive ? 0 : n);
    cb->Release();
}

std::vector<unsigned char> FakeRemoteChannel::Answer(const std::vector<unsigned char>& q) {
    std::vector<unsigned char> r;
    if (q.size() < 4) return r;
    const uint32_t command = ReadLE32(q.data());
    // A field beyond the end of the request reads as 0.
    auto word = [&](size_t at) { return q.size() >= at + 4 ? ReadLE32(q.data() + at) : 0u; };
    auto reply = [&](size_t size) {
        r.assign(size, 0);
        WriteLE32(r.data(), command);
    };
    auto path = [&](std::string name) {
        // Maps a remote name into the folder: \save\a.bin becomes folder_/save/a.bin.
        std::replace(name.begin(), name.end(), '\\', '/');
        while (!name.empty() && name[0] == '/') name.erase(0, 1);
        return folder_ + "/" + name;
    };
    switch (command) {
        case 0: {  // open
            reply(12);
            std::string name = Name(q.data() + 12);
            // Word 8 asks for write access and word 4 allows creation. The existing file is tried
            // first because "w+b" would empty it.
            FILE* f = std::fopen(path(name).c_str(), word(8) ? "r+b" : "rb");
            if (!f && word(4) != 0 && word(8)) f = std::fopen(path(name).c_str(), "w+b");
            if (!f) {
                WriteLE32(r.data() + 4, 0xFFFFFFFFu);
                break;
            }
            std::fseek(f, 0, SEEK_END);
            uint32_t handle = nextHandle_++;
            files_[handle] = f;
            WriteLE32(r.data() + 4, handle);
            WriteLE32(r.data() + 8, static_cast<uint32_t>(std::ftell(f)));
            break;
        }
        case 1: {  // close
            reply(4);
            auto it = files_.find(word(4));
            if (it != files_.end()) {
                std::fclose(it->second);
                files_.erase(it);
            }
            break;
        }
        case 2: {  // destroy
            reply(8);
            std::error_code ec;
            bool gone = std::filesystem::remove(path(Name(q.data() + 4)), ec);
            WriteLE32(r.data() + 4, gone ? 0 : 1);
            break;
        }
        case 3: {  // read
            auto it = files_.find(word(4));
            // Capping the count lets a test force short reads: with a cap of 100, a request for
            // 250 bytes returns at most 100.
            uint32_t count = std::min(word(12), maxReadReply);
            std::vector<unsigned char> data(count);
            size_t got = 0;
            if (it != files_.end()) {
                std::fseek(it->second, word(8), SEEK_SET);
                got = std::fread(data.data(), 1, count, it->second);
            }
            // An unknown handle gives the same bare 16-byte header with count 0 as a read at the
            // end of the file.
            reply(16 + got);
            WriteLE32(r.data() + 4, static_cast<uint32_t>(got));
            std::memcpy(r.data() + 16, data.data(), got);
            break;
        }
        case 4: {  // write
            reply(12);
            auto it = files_.find(word(4));
            if (it == files_.end()) break;
            // The claimed count is limited to the payload: a 26-byte request claiming 20 bytes
            // writes 10.
            uint32_t n = std::min<uint32_t>(word(12), static_cast<uint32_t>(q.size() - 16));
            std::fseek(it->second, word(8), SEEK_SET);
            size_t put = std::fwrite(q.data() + 16, 1, n, it->second);
            std::fflush(it->second);
            // Reports the whole file's size, not the write's end: 10 bytes written at offset 20 of
            // a 100-byte file give 100.
            std::fseek(it->second, 0, SEEK_END);
            WriteLE32(r.data() + 4, static_cast<uint32_t>(put));
            WriteLE32(r.data() + 8, static_cast<uint32_t>(std::ftell(it->second)));
            break;
        }
        case 5:    // find first
        case 6: {  // find next
            reply(272);
            uint32_t handle = 0;
            if (command == 5) {
                std::string spec = Name(q.data() + 4);
                std::replace(spec.begin(), spec.end(), '\\', '/');
                size_t slash = spec.rfind('/');
                std::string dir = slash == std::string::npos ? "" : spec.substr(0, slash);
                std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
                std::vector<std::string> names;
                std::error_code ec;
                for (auto& e : std::filesystem::directory_iterator(path(dir), ec)) {
                    std::string n = e.path().filename().string();
                    if (orvStringMatchesWildCardPattern(n.c_str(), pattern.c_str()))
                        names.push_back((e.is_directory() ? "D" : "F") + n);
                }
                // Directory iteration has no fixed order, so names are sorted, ignoring the D or F
                // prefix, to make results repeatable.
                std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return a.substr(1) < b.substr(1); });
                if (ec || names.empty()) {
                    WriteLE32(r.data() + 4, 0xFFFFFFFFu);
                    break;
                }
                handle = nextHandle_++;
                finds_[handle] = names;
            } else {
                handle = word(4);
            }
            auto it = finds_.find(handle);
            // A used-up search answers like an unknown handle, but its entry stays until find
            // close erases it.
            if (it == finds_.end() || it->second.empty()) {
                WriteLE32(r.data() + 4, 0xFFFFFFFFu);
                break;
            }
            std::string entry = it->second.front();
            it->second.erase(it->second.begin());
            WriteLE32(r.data() + 4, command == 5 ? handle : 0);
            WriteLE32(r.data() + 8, entry[0] == 'D' ? 1 : 0);
            PutName(r.data() + 12, entry.substr(1));
            break;
        }
        case 7: {  // find close
            reply(8);
            // erase returns the number removed, so closing the same search twice fails the second
            // time.
            WriteLE32(r.data() + 4, finds_.erase(word(4)) ? 0 : 0xFFFFFFFFu);
            break;
        }
        default:
            break;
    }
    return r;
}
