// A fake debug-communication channel with an in-process host file server behind it, for the
// remote drive's tests. The host serves a host folder; its handles count from 0. Completions are
// delivered only by orvDbgComService (the fake installs itself as the channel layer), send first,
// then the reply.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "orvDbgCom.h"

class FakeRemoteChannel final : public IOrvDbgComChannel {
public:
    // Installs the channel layer: the target factory hands out this channel.
    explicit FakeRemoteChannel(std::string folder);
    ~FakeRemoteChannel();

    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    void Reserved() override {}
    void Attach() override { ++attaches; }
    void Detach() override { ++detaches; }
    void GetConnectionStatus(int* status, int) override { *status = this->status; }
    void SendAsync(const void* buffer, unsigned int bytes, IOrvDbgComChannelSendCallback* callback) override;
    void ReceiveAsync(void* buffer, unsigned int bytes, IOrvDbgComChannelReceiveCallback* callback) override;

    // Delivers what is pending: the send completion, then the reply.
    void Service();

    // ---- Settings ----
    int status = ORV_DBGCOM_CONNECTED;
    bool failSend = false;
    bool failReceive = false;
    bool holdReplies = false;           // replies never arrive
    uint32_t maxReadReply = 0xFFFFFFFFu;  // the host sends at most this many data bytes per read
    // Changes a reply before it is delivered (bytes and size).
    std::function<void(std::vector<unsigned char>& reply)> tamper;
    bool createChannel = true;  // the target factory gives this channel (else none)

    // ---- Observation ----
    int refs = 0;
    int attaches = 0;
    int detaches = 0;
    std::vector<std::vector<unsigned char>> requests;  // every request sent, as sent
    std::vector<unsigned int> receiveSizes;             // size of every receive posted

    const std::string& folder() const { return folder_; }

private:
    std::vector<unsigned char> Answer(const std::vector<unsigned char>& request);

    std::string folder_;
    IOrvDbgComChannelSendCallback* sendCallback_ = nullptr;
    IOrvDbgComChannelReceiveCallback* receiveCallback_ = nullptr;
    unsigned char* receiveBuffer_ = nullptr;
    unsigned int receiveBytes_ = 0;
    bool sendPending_ = false;
    std::vector<unsigned char> lastRequest_;

    std::map<uint32_t, FILE*> files_;
    std::map<uint32_t, std::vector<std::string>> finds_;
    uint32_t nextHandle_ = 0;
};
