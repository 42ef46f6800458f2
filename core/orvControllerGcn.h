// The controller system over the console's pad ports: the system-internal sides of controllers
// and input points, called only by the system itself.
#pragma once

#include "orvController.h"
#include "pad.h"

class IOrvControllerGcn : public IOrvController {
public:
    // Takes a sample of the controller's port (stamped with time) and repeats the motor command.
    virtual void iPoll(unsigned int time) = 0;
    // Drops buffered samples and restarts every point's change time at time.
    virtual void iVirtualTimeReMapped(unsigned int time) = 0;
    // Delivers every buffered sample stamped at or before time to the input points.
    virtual void iVirtualTimeChanged(unsigned int time) = 0;
    // Sizes the sample buffer for bufferMs of samples taken every periodMs.
    virtual void iSetBufferTime(unsigned int bufferMs, unsigned int periodMs) = 0;
    // The port the pad is in, or -1 while there is none.
    virtual void iSetConnected(int channel) = 0;
};

class IOrvControllerInputPointGcn : public IOrvControllerInputPoint {
public:
    // Takes the point's value from a pad record without reporting it.
    virtual void iInitialize(const HostPadStatus* record) = 0;
    virtual void iVirtualTimeReMapped(unsigned int time) = 0;
    // Reads the point from a sample taken at time and reports a change past the tolerance.
    virtual void iVirtualTimeChanged(unsigned int time, const HostPadStatus* record) = 0;
};
