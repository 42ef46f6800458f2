// Controller system over the console's four pad ports.
//
// One periodic timer reads all four pads, keeps the connection state of each port, and feeds each
// controller's sample buffer; the samples reach the input points when the virtual time passes
// them (at once in unbuffered mode), and the points report changes past their tolerance.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "byte_order.h"
#include "orvControllerGcn.h"
#include "orvMemory.h"
#include "orvObjectList.h"
#include "orvString.h"
#include "orvTime.h"
#include "vi.h"

namespace {

class orvControllerSystemGcn;

// The system that orvControllerSystemService drives. It is a plain pointer without a reference;
// the destructor clears it if it still points to the object being destroyed.
orvControllerSystemGcn* g_pTheCS = nullptr;
// Set before the system builds anything, as its lists, points, buffers and callback wrappers are
// allocated from it.
int g_CtlrAllocator = 0;
// The latest clamped reading of the ports. The poll fills it, the connection check reads its error
// codes and a controller's iPoll packs its own port's record from it.
HostPadStatus g_PadStatus[HOST_PAD_PORTS];

constexpr unsigned int kPollPeriodMs = 16;
constexpr unsigned int kPacketSize = 12;

// How a point reads its pad record.
enum class PointKind { Button, Axis, AnalogButton };

// Horizontal and vertical axes are separate types, so the second "YAxis" point is RightStickY.
const char* const g_Gcnipt[] = {"Button", "XAxis", "YAxis", "AnalogButton"};

// A row of the fixed table that describes an input point. Points keep a reference to their row,
// not a copy, so rows must have static lifetime.
struct GcnPoint {
    const char* name;
    const char* type;
    PointKind kind;
    unsigned int source;  // button mask, or the record field for axes and analog buttons
};

// Sources of axes and analog buttons.
enum : unsigned int {
    kSourceStickX = 3,
    kSourceStickY = 4,
    kSourceSecondStickX = 5,
    kSourceSecondStickY = 6,
    kSourceTriggerLeft = 7,
    kSourceTriggerRight = 8,
    kSourceAnalogA = 9,
    kSourceAnalogB = 10,
};

// The order is visible to callers: index 7 is "A", both over all points and within "Button".
// Inserting a row shifts the index of those after it.
const GcnPoint g_GcnPoints[] = {
    {"DPadLeft", g_Gcnipt[0], PointKind::Button, HOST_PAD_BUTTON_LEFT},
    {"DPadRight", g_Gcnipt[0], PointKind::Button, HOST_PAD_BUTTON_RIGHT},
    {"DPadDown", g_Gcnipt[0], PointKind::Button, HOST_PAD_BUTTON_DOWN},
    {"DPadUp", g_Gcnipt[0], PointKind::Button, HOST_PAD_BUTTON_UP},
    {"TriggerZ", g_Gcnipt[0], PointKind::Button, HOST_PAD_TRIGGER_Z},
    {"TriggerR", g_Gcnipt[0], PointKind::Button, HOST_PAD_TRIGGER_R},
    {"TriggerL", g_Gcnipt[0], PointKind::Button, HOST_PAD_TRIGGER_L},
    {"A", g_Gcnipt[0], PointKind::Button, HOST_PAD_BUTTON_A},
    {"B", g_Gcnipt[0], PointKind::Button, HOST_PAD_BUTTON_B},
    {"X", g_Gcnipt[0], PointKind::Button, HOST_PAD_BUTTON_X},
    {"Y", g_Gcnipt[0], PointKind::Button, HOST_PAD_BUTTON_Y},
    {"Menu", g_Gcnipt[0], PointKind::Button, HOST_PAD_BUTTON_START},
    {"LeftStickX", g_Gcnipt[1], PointKind::Axis, kSourceStickX},
    {"LeftStickY", g_Gcnipt[2], PointKind::Axis, kSourceStickY},
    {"RightStickX", g_Gcnipt[1], PointKind::Axis, kSourceSecondStickX},
    {"RightStickY", g_Gcnipt[2], PointKind::Axis, kSourceSecondStickY},
    {"AnalogTriggerL", g_Gcnipt[3], PointKind::AnalogButton, kSourceTriggerLeft},
    {"AnalogTriggerR", g_Gcnipt[3], PointKind::AnalogButton, kSourceTriggerRight},
    {"AnalogA", g_Gcnipt[3], PointKind::AnalogButton, kSourceAnalogA},
    {"AnalogB", g_Gcnipt[3], PointKind::AnalogButton, kSourceAnalogB},
};
static_assert(sizeof g_GcnPoints / sizeof g_GcnPoints[0] == 20, "the pads have 20 input points");

// A point's reading of a pad record; 0 without one. Sticks map -74..74 to 0..1 (y grows upward),
// triggers 0..170 to 0..1. Analog A and B are not sampled and read 0.
float ReadPoint(const GcnPoint& point, const HostPadStatus* r) {
    if (!r) return 0.0f;
    switch (point.kind) {
        case PointKind::Button:
            return (r->buttons & point.source) ? 1.0f : 0.0f;
        case PointKind::Axis: {
            int v;
            switch (point.source) {
                case kSourceStickX: v = r->stickX; break;
                case kSourceStickY: v = r->stickY; break;
                case kSourceSecondStickX: v = r->secondStickX; break;
                case kSourceSecondStickY: v = r->secondStickY; break;
                default: return 0.0f;
            }
            // -74 gives 0, a centred stick gives 74 / 148 = 0.5 and 74 gives 1. Nothing is clamped
            // here; the record is expected to have been through hostPadClamp.
            return static_cast<float>(74 + v) / 148.0f;
        }
        case PointKind::AnalogButton:
            if (point.source == kSourceTriggerLeft) return static_cast<float>(r->triggerLeft / 170.0);
            if (point.source == kSourceTriggerRight) return static_cast<float>(r->triggerRight / 170.0);
            return 0.0f;
    }
    return 0.0f;
}

// The 12-byte sample packet: time, buttons, the four stick bytes and the two triggers.
void PackSample(unsigned char* packet, unsigned int time, const HostPadStatus& r) {
    // The time goes first because iVirtualTimeChanged peeks at the first 4 bytes to decide whether
    // the packet is due.
    WriteBE32(packet, time);
    WriteBE16(packet + 4, r.buttons);
    packet[6] = static_cast<unsigned char>(r.stickX);
    packet[7] = static_cast<unsigned char>(r.stickY);
    packet[8] = static_cast<unsigned char>(r.secondStickX);
    packet[9] = static_cast<unsigned char>(r.secondStickY);
    packet[10] = r.triggerLeft;
    packet[11] = r.triggerRight;
}

// Inverse of PackSample except for the time, which the caller reads itself. Fields that the packet
// does not carry, such as the error code, stay 0.
HostPadStatus UnpackSample(const unsigned char* packet) {
    HostPadStatus r{};
    r.buttons = ReadBE16(packet + 4);
    // The casts restore the sign: -74 travels as the byte 182 and comes back as -74.
    r.stickX = static_cast<int8_t>(packet[6]);
    r.stickY = static_cast<int8_t>(packet[7]);
    r.secondStickX = static_cast<int8_t>(packet[8]);
    r.secondStickY = static_cast<int8_t>(packet[9]);
    r.triggerLeft = packet[10];
    r.triggerRight = packet[11];
    return r;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// ---- Input point ------------------------------------------------------------------------------

class orvControllerInputPointGcn final : public IOrvControllerInputPointGcn, public orvRefCount {
public:
    explicit orvControllerInputPointGcn(const GcnPoint& point) : m_Point(point) {
        m_RefCount = 0;  // the controller's point list holds the first reference
        orvObjectListCreate(&m_Callbacks, g_CtlrAllocator);
    }
    ~orvControllerInputPointGcn() override {
        if (m_Callbacks) m_Callbacks->Release();
    }

    ORV_IMPLEMENT_REFCOUNT

    const char* GetName() override { return m_Point.name; }
    const char* GetType() override { return m_Point.type; }
    void SetTolerance(float tolerance) override { m_Tolerance = Clamp01(tolerance); }
    float GetTolerance() override { return m_Tolerance; }

    // Wraps the callback and its user value in one list entry; the list keeps the wrapper alive
    // once the local reference is released. Several may be stored, but iVirtualTimeChanged calls
    // only the one at index 0. The callback itself is not referenced, so it must be unregistered
    // before it is destroyed.
    void RegisterControllerInputPointCallback(IOrvControllerInputPointCallback* callback, unsigned int user) override {
        if (!m_Callbacks) return;
        IOrvWeakCallbackWrapper* wrapper = nullptr;
        orvWeakCallbackWrapperCreate(&wrapper, g_CtlrAllocator);
        if (!wrapper) return;
        wrapper->SetWeakInterface(callback);
        wrapper->SetUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(user)));
        m_Callbacks->AddObject(wrapper);
        wrapper->Release();
    }

    void UnRegisterControllerInputPointCallback(IOrvControllerInputPointCallback* callback) override {
        IOrvWeakCallbackWrapper* first = FirstCallback();
        if (first && first->GetWeakInterface() == callback) m_Callbacks->RemoveObject(first);
    }

    float GetCurrentValue(unsigned int* timeSinceChange) override {
        if (timeSinceChange) *timeSinceChange = m_TimeSinceChange;
        // With a range of -1 to 1, a centred axis at 0.5 reads 0 and 0.75 reads 0.5. A low above
        // the high reverses the direction.
        return m_Low + m_Value * (m_High - m_Low);
    }
    void SetRange(float low, float high) override {
        m_Low = low;
        m_High = high;
    }
    void GetRange(float* low, float* high) override {
        if (low) *low = m_Low;
        if (high) *high = m_High;
    }

    // Takes the starting value silently, so that a button held while the controller is created is
    // not reported as a change.
    void iInitialize(const HostPadStatus* record) override { m_Value = ReadPoint(m_Point, record); }

    // The value stays; only the clock restarts, because a change time from the old mapping cannot
    // be subtracted from a new time.
    void iVirtualTimeReMapped(unsigned int time) override {
        m_TimeSinceChange = 0;
        m_TimeOfChange = time;
    }

    void iVirtualTimeChanged(unsigned int time, const HostPadStatus* record) override {
        float r = ReadPoint(m_Point, record);
        // The equality test matters at a tolerance of 0, where a difference of 0 is not below it
        // and unchanged samples would be reported. The comparison is with the last accepted value,
        // so slow movement adds up: at tolerance 0.1 from 0.5, a reading of 0.56 is dropped and
        // 0.62 is reported. Until then GetCurrentValue still works from 0.5.
        if (r == m_Value || std::fabs(r - m_Value) < m_Tolerance) {
            m_TimeSinceChange = time - m_TimeOfChange;
            return;
        }
        // The new state is stored before the call out, so a callback that asks GetCurrentValue
        // sees the new value.
        m_Value = r;
        m_TimeOfChange = time;
        m_TimeSinceChange = 0;
        // The callback may drop the last outside reference to this point's controller.
        AddRef();
        if (IOrvWeakCallbackWrapper* first = FirstCallback()) {
            auto* callback = static_cast<IOrvControllerInputPointCallback*>(first->GetWeakInterface());
            // Read before the call, since the callback may unregister itself and drop the wrapper.
            unsigned int user = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(first->GetUserData()));
            // The callback gets the point's own reading; SetRange does not scale it.
            if (callback) callback->OnControllerInputPointChange(user, m_Value);
        }
        Release();
    }

private:
    IOrvWeakCallbackWrapper* FirstCallback() {
        if (!m_Callbacks || m_Callbacks->GetSize() == 0) return nullptr;
        return static_cast<IOrvWeakCallbackWrapper*>(m_Callbacks->GetAt(0));
    }

    float m_Value = 0.0f;
    float m_Low = 0.0f;
    float m_High = 1.0f;
    float m_Tolerance = 0.0f;
    unsigned int m_TimeSinceChange = 0;
    unsigned int m_TimeOfChange = 0;
    const GcnPoint& m_Point;
    IOrvObjectList* m_Callbacks = nullptr;
};

// ---- Output point -----------------------------------------------------------------------------

class orvControllerOutputPointGcn final : public IOrvControllerOutputPoint, public orvRefCount {
public:
    orvControllerOutputPointGcn() { m_RefCount = 0; }

    ORV_IMPLEMENT_REFCOUNT

    const char* GetName() override { return "Motor"; }
    const char* GetType() override { return "Analog"; }
    float GetGain() override { return m_Gain; }
    // Only stores the gain. The motor follows at the controller's next iPoll.
    void SetGain(float gain) override { m_Gain = Clamp01(gain); }

private:
    float m_Gain = 0.0f;
};

// ---- Controller -------------------------------------------------------------------------------

class orvControllerGcn final : public IOrvControllerGcn, public orvRefCount {
public:
    orvControllerGcn() { m_RefCount = 0; }  // the system's controller list holds the first reference
    // Also cleans up after a Create that stopped halfway, so the members are checked for null.
    ~orvControllerGcn() override {
        m_Channel = -1;
        if (m_Buffer) m_Buffer->Release();
        if (m_Location) m_Location->Release();
        if (m_InputPoints) m_InputPoints->Release();
        if (m_OutputPoints) m_OutputPoints->Release();
    }

    ORV_IMPLEMENT_REFCOUNT

    // Builds the controller of port p: its points take their values from the pads as they are
    // now, without callbacks. False when something could not be allocated.
    bool Create(int port, unsigned int virtualTime, unsigned int bufferTime, unsigned int period) {
        m_Channel = port;
        orvObjectListCreate(&m_InputPoints, g_CtlrAllocator);
        orvObjectListCreate(&m_OutputPoints, g_CtlrAllocator);
        orvStringCreate(&m_Location, g_CtlrAllocator);
        orvControllerBufferCreate(&m_Buffer, g_CtlrAllocator);
        if (!m_InputPoints || !m_OutputPoints || !m_Location || !m_Buffer) return false;
        // "Channel0" is 8 characters and the terminating zero makes 9.
        m_Location->SetSize(9);
        m_Location->Copy("Channel");
        // The finished text is the controller's identity: CheckDeviceConnectionStatus builds the
        // same text to find it when its port changes.
        m_Location->Append(port);
        // This call is here for the packet size. One slot holds no packet; iSetBufferTime below
        // gives the ring its working size.
        m_Buffer->Initialize(1, kPacketSize);

        for (const GcnPoint& row : g_GcnPoints) {
            auto* point = new (g_CtlrAllocator) orvControllerInputPointGcn(row);
            // Giving up here leaves the lists partly filled; AddController then drops its
            // reference, which deletes the controller and what it gathered.
            if (!point) return false;
            m_InputPoints->AddObject(static_cast<IOrvControllerInputPointGcn*>(point));
        }
        HostPadStatus pads[HOST_PAD_PORTS];
        hostPadRead(pads);
        hostPadClamp(pads);
        for (unsigned int i = 0; i < m_InputPoints->GetSize(); ++i) InputPoint(i)->iInitialize(&pads[port]);

        auto* motor = new (g_CtlrAllocator) orvControllerOutputPointGcn();
        if (!motor) return false;
        m_OutputPoints->AddObject(static_cast<IOrvControllerOutputPoint*>(motor));

        iSetBufferTime(bufferTime, period);
        iVirtualTimeReMapped(virtualTime);
        return true;
    }

    // The object outlives the pad's connection: unplugging sets the channel to -1 and leaves
    // points, callbacks and location in place.
    bool IsConnected() override { return m_Channel != -1; }
    const char* GetType() override { return "GcnStandard"; }
    const char* GetClassification() override { return "Joystick"; }

    unsigned int GetNumberOfInputPointsOfType(const char* type) override {
        unsigned int n = 0;
        for (unsigned int i = 0; i < GetNumberOfInputPoints(); ++i)
            if (SameText(InputPoint(i)->GetType(), type)) ++n;
        return n;
    }
    unsigned int GetNumberOfOutputPointsOfType(const char* type) override {
        unsigned int n = 0;
        for (unsigned int i = 0; i < GetNumberOfOutputPoints(); ++i)
            if (SameText(GetOutputPointByIndex(i)->GetType(), type)) ++n;
        return n;
    }
    IOrvControllerInputPoint* GetInputPointByTypeAndIndex(const char* type, unsigned int index) override {
        // index is decremented only when the type matches. For "XAxis" and 1, LeftStickX takes it
        // to 0 and RightStickX is returned.
        for (unsigned int i = 0; i < GetNumberOfInputPoints(); ++i)
            if (SameText(InputPoint(i)->GetType(), type) && index-- == 0) return InputPoint(i);
        return nullptr;
    }
    IOrvControllerOutputPoint* GetOutputPointByTypeAndIndex(const char* type, unsigned int index) override {
        for (unsigned int i = 0; i < GetNumberOfOutputPoints(); ++i)
            if (SameText(GetOutputPointByIndex(i)->GetType(), type) && index-- == 0) return GetOutputPointByIndex(i);
        return nullptr;
    }
    IOrvControllerInputPoint* GetInputPointByName(const char* name) override {
        for (unsigned int i = 0; i < GetNumberOfInputPoints(); ++i)
            if (SameText(InputPoint(i)->GetName(), name)) return InputPoint(i);
        return nullptr;
    }
    IOrvControllerOutputPoint* GetOutputPointByName(const char* name) override {
        for (unsigned int i = 0; i < GetNumberOfOutputPoints(); ++i)
            if (SameText(GetOutputPointByIndex(i)->GetName(), name)) return GetOutputPointByIndex(i);
        return nullptr;
    }
    const char* GetLocation() override { return m_Location ? m_Location->GetChars() : nullptr; }
    unsigned int GetNumberOfInputPoints() override { return m_InputPoints ? m_InputPoints->GetSize() : 0; }
    IOrvControllerInputPoint* GetInputPointByIndex(unsigned int index) override {
        return index < GetNumberOfInputPoints() ? InputPoint(index) : nullptr;
    }
    unsigned int GetNumberOfOutputPoints() override { return m_OutputPoints ? m_OutputPoints->GetSize() : 0; }
    IOrvControllerOutputPoint* GetOutputPointByIndex(unsigned int index) override {
        if (index >= GetNumberOfOutputPoints()) return nullptr;
        return static_cast<IOrvControllerOutputPoint*>(m_OutputPoints->GetAt(index));
    }

    void iPoll(unsigned int time) override {
        // A count of 1 means that only the system's list holds the controller. Then no sample is
        // taken and the motor is not driven, so a user must hold a reference of its own to get
        // input.
        if (m_RefCount <= 1 || m_Channel < 0 || m_Channel >= HOST_PAD_PORTS) return;
        unsigned char packet[kPacketSize];
        PackSample(packet, time, g_PadStatus[m_Channel]);
        m_Buffer->EnqueuePacket(packet);
        if (IOrvControllerOutputPoint* motor = GetOutputPointByIndex(0)) {
            float gain = motor->GetGain();
            // The motor is on or off: a gain of 0.1 and a gain of 1 send the same command. It is
            // sent again on each poll, so a changed gain needs no other trigger.
            uint32_t command = gain > 0.0f ? HOST_PAD_MOTOR_RUMBLE : (gain == 0.0f ? HOST_PAD_MOTOR_STOP : HOST_PAD_MOTOR_STOP_HARD);
            hostPadSetMotor(m_Channel, command);
        }
    }

    // Waiting packets carry stamps from the old mapping and would be compared with times from the
    // new one, so they are dropped.
    void iVirtualTimeReMapped(unsigned int time) override {
        if (m_Buffer) m_Buffer->Flush();
        for (unsigned int i = 0; i < GetNumberOfInputPoints(); ++i) InputPoint(i)->iVirtualTimeReMapped(time);
    }

    // Delivers the waiting samples that are due, oldest first, so a press and a release sampled
    // between two calls are both reported. Points are given the packet's stamp, not the time
    // passed in.
    void iVirtualTimeChanged(unsigned int time) override {
        if (m_RefCount <= 1 || !m_Buffer) return;
        // Hold the controller while its points call out.
        AddRef();
        unsigned char packet[kPacketSize];
        while (m_Buffer->PeekNextPacket(packet, 4)) {
            unsigned int packetTime = ReadBE32(packet);
            // The unsigned difference orders times across a wrap. At time 100 a packet stamped 116
            // gives 4294967280 and waits; at time 5 one stamped 4294967291 gives 10 and is
            // delivered.
            if (time - packetTime >= 0x7FFFFFFFu) break;  // stamped after time
            m_Buffer->DequeuePacket(packet);
            HostPadStatus record = UnpackSample(packet);
            for (unsigned int i = 0; i < GetNumberOfInputPoints(); ++i)
                InputPoint(i)->iVirtualTimeChanged(packetTime, &record);
        }
        Release();
    }

    void iSetBufferTime(unsigned int bufferMs, unsigned int periodMs) override {
        // The division rounds down; one extra slot covers the remainder and one is the slot the
        // ring never keeps filled. 100 ms at a period of 16 gives 6 + 2 = 8 slots, holding 7
        // packets. A period of 0 counts as 1.
        if (m_Buffer) m_Buffer->SetQueueSize(bufferMs / (periodMs ? periodMs : 1) + 2);
    }

    void iSetConnected(int channel) override { m_Channel = channel; }

private:
    // A null on either side matches nothing, so lookups with a null name or type return null or 0.
    static bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

    IOrvControllerInputPointGcn* InputPoint(unsigned int index) {
        return static_cast<IOrvControllerInputPointGcn*>(m_InputPoints->GetAt(index));
    }

    // The port while a pad is connected, else -1. The location text keeps the port number when
    // this is cleared.
    int m_Channel = -1;
    IOrvObjectList* m_InputPoints = nullptr;
    IOrvObjectList* m_OutputPoints = nullptr;
    IOrvString* m_Location = nullptr;
    IOrvControllerBuffer* m_Buffer = nullptr;
};

// ---- System -----------------------------------------------------------------------------------

class orvControllerSystemGcn final : public IOrvControllerSystem, public IOrvTimerCallback, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT

    // Creation steps after the fields are cleared; see orvControllerInitialize.
    void Create(IOrvControllerConnectionChangeCallback* callback) {
        hostViInit();
        hostPadInit();
        orvTimeCreateList(&m_TimerList, 1, g_CtlrAllocator);
        if (m_TimerList)
            m_TimerList->CreateTimer(&m_Timer, kPollPeriodMs, this, nullptr, true, IOrvTimer::RESET_PERIODIC);
        orvObjectListCreate(&m_Controllers, g_CtlrAllocator);
        orvObjectListCreate(&m_ConnectionCallbacks, g_CtlrAllocator);
        if (callback) {
            // Kept so that the destructor can take it off the list again. With a callback, the
            // first connection check waits for the first poll, so the callback is not entered
            // during creation.
            m_CreationCallback = callback;
            RegisterConnectionChangeCallback(callback);
        } else {
            // Pads already present get their controllers before the first poll.
            hostPadRead(g_PadStatus);
            hostPadClamp(g_PadStatus);
            CheckDeviceConnectionStatus();
        }
        // These three calls leave the system polling every 16 ms, unbuffered, with an offset of 0.
        // They also reach the controllers that the check above may have created.
        SetCaptureRate(kPollPeriodMs);
        MapVirtualTime(0, 0);
        SetBufferTime(0);
    }

    ~orvControllerSystemGcn() override {
        if (m_CreationCallback) UnRegisterConnectionChangeCallback(m_CreationCallback);
        if (g_pTheCS == this) {
            g_pTheCS = nullptr;
            g_CtlrAllocator = 0;
        }
        if (m_Timer) m_Timer->Release();
        if (m_TimerList) m_TimerList->Release();
        if (m_ConnectionCallbacks) m_ConnectionCallbacks->Release();
        if (m_Controllers) m_Controllers->Release();
    }

    void Service() {
        if (m_TimerList) m_TimerList->Service();
    }

    unsigned int GetNumberOfControllers() override { return m_Controllers ? m_Controllers->GetSize() : 0; }
    IOrvController* GetControllerByIndex(unsigned int index) override { return Controller(index); }
    IOrvController* GetControllerAtLocation(const char* location) override {
        if (!location) return nullptr;
        for (unsigned int i = 0; i < GetNumberOfControllers(); ++i) {
            orvControllerGcn* c = Controller(i);
            const char* at = c->GetLocation();
            if (at && std::strcmp(at, location) == 0) return c;
        }
        return nullptr;
    }

    void SetBufferTime(unsigned int milliseconds) override {
        // The request is kept as given, so that a new capture rate keeps the mode.
        m_BufferTime = milliseconds;
        // 0 switches to direct delivery: the offset returns to 0 and the ring gets 8 / 16 + 2 = 2
        // slots at the default period, room for the single packet that a poll adds and delivers.
        if (milliseconds == 0) {
            m_Buffered = false;
            MapVirtualTime(0, 0);
            milliseconds = 8;
        } else {
            m_Buffered = true;
        }
        unsigned int period = m_Timer ? m_Timer->GetTimeout() : 16;
        for (unsigned int i = 0; i < GetNumberOfControllers(); ++i) Controller(i)->iSetBufferTime(milliseconds, period);
    }

    void MapVirtualTime(unsigned int realMilliseconds, unsigned int virtualMilliseconds) override {
        // Mapping real 1000 to virtual 200 stores -800, so a poll at 1500 is stamped 700. The
        // unsigned subtraction wraps and the cast keeps the negative difference.
        m_VirtualTimeOffset = static_cast<int32_t>(virtualMilliseconds - realMilliseconds);
        unsigned int now = orvTimeGetMilliseconds();
        for (unsigned int i = 0; i < GetNumberOfControllers(); ++i) Controller(i)->iVirtualTimeReMapped(VirtualTime(now));
    }

    // In buffered mode the caller moves time forward with this; samples stamped later stay in the
    // rings. The offset is not touched.
    void SetVirtualTime(unsigned int milliseconds) override {
        for (unsigned int i = 0; i < GetNumberOfControllers(); ++i) Controller(i)->iVirtualTimeChanged(milliseconds);
    }

    void SetCaptureRate(unsigned int milliseconds) override {
        if (m_Timer) m_Timer->SetTimeout(milliseconds);
        // Ring sizes come from buffer time and period, so they are worked out again: 100 ms needs
        // 8 slots at a period of 16 and 14 at a period of 8. In unbuffered mode this also resets
        // the mapping and empties the rings.
        SetBufferTime(m_BufferTime);
    }

    void RegisterConnectionChangeCallback(IOrvControllerConnectionChangeCallback* callback) override {
        if (!m_ConnectionCallbacks) return;
        IOrvWeakInterfaceWrapper* wrapper = nullptr;
        orvWeakInterfaceWrapperCreate(&wrapper, g_CtlrAllocator);
        if (!wrapper) return;
        wrapper->SetWeakInterface(callback);
        m_ConnectionCallbacks->AddObject(wrapper);
        wrapper->Release();
    }

    void UnRegisterConnectionChangeCallback(IOrvControllerConnectionChangeCallback* callback) override {
        if (!m_ConnectionCallbacks) return;
        for (unsigned int i = 0; i < m_ConnectionCallbacks->GetSize(); ++i) {
            auto* wrapper = static_cast<IOrvWeakInterfaceWrapper*>(m_ConnectionCallbacks->GetAt(i));
            if (wrapper->GetWeakInterface() == callback) {
                // A walk over the callbacks in progress skips it from now on.
                wrapper->SetWeakInterface(nullptr);
                m_ConnectionCallbacks->RemoveObject(wrapper);
                return;
            }
        }
    }

    // The poll.
    void OnTimerDone(unsigned int, void*) override {
        unsigned int now = orvTimeGetMilliseconds();
        hostPadRead(g_PadStatus);
        hostPadClamp(g_PadStatus);
        // Runs before sampling, so a pad that has just appeared has its controller by the time the
        // loop below starts, and a lost pad has channel -1 and is skipped.
        CheckDeviceConnectionStatus();
        for (unsigned int i = 0; i < GetNumberOfControllers(); ++i) Controller(i)->iPoll(VirtualTime(now));
        // Without buffering, the samples just queued are delivered in the same call; in buffered
        // mode they wait for the caller's SetVirtualTime.
        if (!m_Buffered) SetVirtualTime(now);
    }

private:
    unsigned int VirtualTime(unsigned int now) const { return now + static_cast<unsigned int>(m_VirtualTimeOffset); }

    orvControllerGcn* Controller(unsigned int index) {
        if (!m_Controllers || index >= m_Controllers->GetSize()) return nullptr;
        return static_cast<orvControllerGcn*>(static_cast<IOrvControllerGcn*>(m_Controllers->GetAt(index)));
    }

    void CheckDeviceConnectionStatus() {
        uint32_t connected = 0;
        uint32_t recalibrate = 0;
        for (int p = 0; p < HOST_PAD_PORTS; ++p) {
            switch (g_PadStatus[p].error) {
                case HOST_PAD_ERR_NONE: connected |= 1u << p; break;
                case HOST_PAD_ERR_NO_PAD: recalibrate |= HOST_PAD_PORT_BIT(p); break;
                // One such port postpones the check for all four. m_ConnectedPorts keeps its
                // value, so a later poll still finds the change.
                case HOST_PAD_ERR_NOT_READY:
                case HOST_PAD_ERR_TRANSFER: return;  // the state of this read cannot be trusted
                default: break;
            }
        }
        if (recalibrate) hostPadRecalibrate(recalibrate);
        if (connected == m_ConnectedPorts) return;
        // Known ports 0001 and a reading of 0100 give 0101: port 0 is announced as gone and port 2
        // as connected.
        uint32_t changed = connected ^ m_ConnectedPorts;
        m_ConnectedPorts = connected;
        for (int p = 0; p < HOST_PAD_PORTS; ++p) {
            if (!(changed & (1u << p))) continue;
            char location[16];
            std::snprintf(location, sizeof location, "Channel%d", p);
            auto* controller = static_cast<orvControllerGcn*>(static_cast<IOrvControllerGcn*>(
                static_cast<IOrvController*>(GetControllerAtLocation(location))));
            if (connected & (1u << p)) {
                if (controller)
                    controller->iSetConnected(p);
                else
                    controller = AddController(p);
            } else if (controller) {
                // The controller stays in the list, so the same object returns with its callbacks
                // when a pad is plugged in again.
                controller->iSetConnected(-1);
            }
            if (controller) NotifyConnectionChange(controller);
        }
    }

    orvControllerGcn* AddController(int port) {
        auto* controller = new (g_CtlrAllocator) orvControllerGcn();
        if (!controller) return nullptr;
        IRefCount* entry = static_cast<IOrvControllerGcn*>(controller);
        controller->AddRef();  // held while it is built
        unsigned int period = m_Timer ? m_Timer->GetTimeout() : 10;
        bool built = m_Controllers && controller->Create(port, VirtualTime(orvTimeGetMilliseconds()), m_BufferTime, period);
        // The list's reference must exist before the building reference goes, or the count reaches
        // 0 and the controller is deleted. After a failed build that deletion is the clean-up.
        if (built) m_Controllers->AddObject(entry);
        controller->Release();
        return built ? controller : nullptr;
    }

    // Tells every registered callback; callbacks that register or unregister during the walk
    // change the list for the next walk only.
    void NotifyConnectionChange(IOrvController* controller) {
        // The system holds itself until the walk is over, in case a callback releases it.
        AddRef();
        std::vector<IOrvWeakInterfaceWrapper*> snapshot;
        for (unsigned int i = 0; i < m_ConnectionCallbacks->GetSize(); ++i) {
            auto* wrapper = static_cast<IOrvWeakInterfaceWrapper*>(m_ConnectionCallbacks->GetAt(i));
            // The extra reference keeps a wrapper usable when its callback is unregistered during
            // the walk.
            wrapper->AddRef();
            snapshot.push_back(wrapper);
        }
        for (IOrvWeakInterfaceWrapper* wrapper : snapshot) {
            if (auto* callback = static_cast<IOrvControllerConnectionChangeCallback*>(wrapper->GetWeakInterface()))
                callback->OnControllerConnectionStatusChange(controller);
        }
        for (IOrvWeakInterfaceWrapper* wrapper : snapshot) wrapper->Release();
        Release();
    }

    bool m_Buffered = false;
    int32_t m_VirtualTimeOffset = 0;
    unsigned int m_BufferTime = 0;
    // Bit p is set while port p has a pad, as of the last completed check.
    uint32_t m_ConnectedPorts = 0;
    IOrvControllerConnectionChangeCallback* m_CreationCallback = nullptr;
    IOrvObjectList* m_ConnectionCallbacks = nullptr;
    IOrvObjectList* m_Controllers = nullptr;
    IOrvTimer* m_Timer = nullptr;
    IOrvTimerList* m_TimerList = nullptr;
};

}  // namespace

IOrvControllerSystem* orvControllerInitialize(IOrvControllerConnectionChangeCallback* callback, int allocator) {
    auto* system = new (allocator) orvControllerSystemGcn();
    if (!system) return nullptr;
    // Both globals are set before Create, because the objects it builds allocate from
    // g_CtlrAllocator while being constructed.
    g_pTheCS = system;
    g_CtlrAllocator = allocator;
    system->Create(callback);
    return system;
}

void orvControllerSystemService() {
    // Before orvControllerInitialize, and after the system is destroyed, this does nothing.
    if (g_pTheCS) g_pTheCS->Service();
}
