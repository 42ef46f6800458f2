// Installs a debug-communication channel layer (tests and tools only). Game code never includes
// this header.
#pragma once

#include "orvDbgCom.h"

struct orvDbgComLayer {
    void (*createChannel)(unsigned int channel, IOrvDbgComChannel** out, int allocator);
    void (*service)();
};

// Null (the default) returns to no channel.
void orvDbgComControlSetLayer(const orvDbgComLayer* layer);
