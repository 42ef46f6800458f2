// The debug-communication channel to a development host, over which the remote drive talks to
// the host's file server. This program has no channel of its own: the target's channel factory
// gives none and the service does nothing, unless a channel layer is installed (orvDbgCom_control.h).
#pragma once

#include "orvObject.h"

class IOrvDbgComChannelSendCallback : public IRefCount {
public:
    virtual void OnSendComplete(bool ok) = 0;
};

class IOrvDbgComChannelReceiveCallback : public IRefCount {
public:
    virtual void OnReceiveComplete(bool ok, unsigned int bytesReceived) = 0;
};

// Status 2 from GetConnectionStatus: connected to the host.
constexpr int ORV_DBGCOM_CONNECTED = 2;

// A channel's completions are delivered on the main thread, from orvDbgComService.
class IOrvDbgComChannel : public IRefCount {
public:
    // Not used by the drives of this system.
    virtual void Reserved() = 0;
    virtual void Attach() = 0;
    virtual void Detach() = 0;
    virtual void GetConnectionStatus(int* status, int unused) = 0;
    virtual void SendAsync(const void* buffer, unsigned int bytes, IOrvDbgComChannelSendCallback* callback) = 0;
    virtual void ReceiveAsync(void* buffer, unsigned int bytes, IOrvDbgComChannelReceiveCallback* callback) = 0;
};

// *out receives a channel with one reference, or null (always null without a channel layer).
void orvDbgComTargetCreateChannel(unsigned int channel, IOrvDbgComChannel** out, int allocator);
// Delivers the channel's completions (nothing without a channel layer).
void orvDbgComService();
