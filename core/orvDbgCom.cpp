/*
 * Forwards channel creation and servicing to a table of function pointers, held as a copy; a null
 * entry makes its call do nothing.
 */
#include "orvDbgCom.h"

#include "orvDbgCom_control.h"

namespace {

orvDbgComLayer s_Layer{};

}  // namespace

void orvDbgComControlSetLayer(const orvDbgComLayer* layer) { s_Layer = layer ? *layer : orvDbgComLayer{}; }

void orvDbgComTargetCreateChannel(unsigned int channel, IOrvDbgComChannel** out, int allocator) {
    if (!out) return;
    *out = nullptr;
    if (s_Layer.createChannel) s_Layer.createChannel(channel, out, allocator);
}

void orvDbgComService() {
    if (s_Layer.service) s_Layer.service();
}
