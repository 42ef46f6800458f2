// Host pad library: four ports driven by a script of timed steps, with injected errors and logs
// of motor and recalibration requests.
#include <algorithm>
#include <vector>

#include "os_control.h"
#include "pad_control.h"
#include "vi.h"

namespace {

// Calls past this cap still take effect; they are just no longer logged.
constexpr size_t kMaxLog = 65536;

enum class StepKind { Plug, Unplug, SetState, SetButtons };

// SetState uses the whole state and SetButtons its buttons alone; Plug and Unplug ignore it.
struct Step {
    uint64_t timeMs;
    int port;
    StepKind kind;
    HostPadStatus state;
};

// Half-open range: a window from 100 to 200 covers 100 and 199 but not 200.
struct ErrorWindow {
    uint64_t fromMs;
    uint64_t untilMs;
    int port;
    int8_t code;
};

struct Port {
    bool present = false;
    // Kept apart from present, because a pad is read only when both are true. Plugging sets
    // present alone, so a port that has given up stays silent until it is recalibrated.
    bool looking = false;  // the port answers a pad that is there
    HostPadStatus input{};
    uint32_t motor = HOST_PAD_MOTOR_STOP;
};

struct PadState {
    bool started = false;
    int initCalls = 0;
    int readCalls = 0;
    Port ports[HOST_PAD_PORTS];
    std::vector<Step> script;  // sorted by time, equal times in the order added
    std::vector<ErrorWindow> errors;
    std::vector<HostPadMotorCall> motorLog;
    std::vector<HostPadRecalibrateCall> recalibrateLog;
};

PadState& S() {
    static PadState s;
    return s;
}

bool ValidPort(int port) { return port >= 0 && port < HOST_PAD_PORTS; }

// Looks at the clock without moving virtual time, so reads at one moment agree.
uint64_t NowMs() { return hostOsControlPeekTime() / (HOST_OS_TIMER_CLOCK / 1000); }

void AddStep(uint64_t atMs, int port, StepKind kind, const HostPadStatus& state) {
    if (!ValidPort(port)) return;
    auto& script = S().script;
    // upper_bound finds the place after all steps of the same time, which keeps equal times in
    // call order. Adding 20 to 10, 20, 30 puts it between the old 20 and 30. A time already past
    // is accepted and takes effect at the next read.
    auto at = std::upper_bound(script.begin(), script.end(), atMs,
                               [](uint64_t t, const Step& step) { return t < step.timeMs; });
    script.insert(at, Step{atMs, port, kind, state});
}

void ApplyStep(const Step& step) {
    Port& port = S().ports[step.port];
    switch (step.kind) {
        case StepKind::Plug:
            port.present = true;
            // A fresh pad starts neutral, so a SetState that ran before the plug is lost. At equal
            // times, add the plug first.
            port.input = HostPadStatus{};
            break;
        case StepKind::Unplug:
            port.present = false;
            break;
        case StepKind::SetState:
            port.input = step.state;
            // Errors come only from the injected windows and the port's own condition, never from
            // a scripted state.
            port.input.error = HOST_PAD_ERR_NONE;
            break;
        case StepKind::SetButtons:
            port.input.buttons = step.state.buttons;
            break;
    }
}

// Applies and drops every step due at nowMs, and drops error windows already over.
void Advance(uint64_t nowMs) {
    PadState& s = S();
    size_t due = 0;
    while (due < s.script.size() && s.script[due].timeMs <= nowMs) ApplyStep(s.script[due++]);
    // Applied steps are removed so that none runs twice. Setting the clock back therefore does not
    // bring back old steps, nor the windows dropped below.
    s.script.erase(s.script.begin(), s.script.begin() + static_cast<std::ptrdiff_t>(due));
    std::erase_if(s.errors, [nowMs](const ErrorWindow& w) { return w.untilMs <= nowMs; });
}

// The injected error for the port at nowMs, or HOST_PAD_ERR_NONE. The latest window added wins.
int8_t InjectedError(int port, uint64_t nowMs) {
    const auto& errors = S().errors;
    // Walks from the newest window back. With 0 to 100 added first and 50 to 60 second, time 55
    // gives the second code and time 70 the first again.
    for (auto w = errors.rbegin(); w != errors.rend(); ++w)
        if (w->port == port && w->fromMs <= nowMs && nowMs < w->untilMs) return w->code;
    return HOST_PAD_ERR_NONE;
}

HostPadStatus ErrorRecord(int8_t code) {
    HostPadStatus r{};
    r.error = code;
    return r;
}

template <class T>
T Limit(T v, int lo, int hi) {
    // Compares as int so that one template serves signed sticks and unsigned triggers: a stick of
    // -128 becomes -74, a trigger of 200 becomes 170. Both limits must fit T for the cast back to
    // keep the value.
    return static_cast<T>(std::clamp(static_cast<int>(v), lo, hi));
}

}  // namespace

extern "C" {

void hostPadInit(void) {
    PadState& s = S();
    ++s.initCalls;
    // A call made before the video interface runs is counted but leaves started false, so a later
    // call can still start the library.
    if (s.started || !hostViIsInitialized()) return;
    s.started = true;
    for (Port& port : s.ports) port.looking = true;
}

void hostPadRead(HostPadStatus status[HOST_PAD_PORTS]) {
    PadState& s = S();
    ++s.readCalls;
    if (!status) return;
    uint64_t now = NowMs();
    // Runs even before the library has started, so steps that fall due early still change the
    // ports and are seen once it starts.
    Advance(now);
    for (int p = 0; p < HOST_PAD_PORTS; ++p) {
        Port& port = s.ports[p];
        if (!s.started) {
            status[p] = ErrorRecord(HOST_PAD_ERR_NOT_READY);
            continue;
        }
        int8_t code = InjectedError(p, now);
        // An injected error takes precedence over a missing pad. An empty port can thus report a
        // transfer error, and it goes on looking during that read.
        if (code == HOST_PAD_ERR_NONE && !(port.present && port.looking)) code = HOST_PAD_ERR_NO_PAD;
        // This also holds for an injected HOST_PAD_ERR_NO_PAD: after its window ends the port
        // keeps reporting no pad, though one is plugged in, until hostPadRecalibrate sets looking
        // again.
        if (code == HOST_PAD_ERR_NO_PAD) port.looking = false;
        if (code != HOST_PAD_ERR_NONE) {
            status[p] = ErrorRecord(code);
            continue;
        }
        status[p] = port.input;
        // Scripted bits outside the mask are dropped here, not when the step is added: 0xFFFF
        // reads as 0x1F7F.
        status[p].buttons &= HOST_PAD_BUTTONS_ALL;
        status[p].error = HOST_PAD_ERR_NONE;
    }
}

void hostPadClamp(HostPadStatus status[HOST_PAD_PORTS]) {
    if (!status) return;
    for (int p = 0; p < HOST_PAD_PORTS; ++p) {
        HostPadStatus& r = status[p];
        r.stickX = Limit(r.stickX, -HOST_PAD_STICK_LIMIT, HOST_PAD_STICK_LIMIT);
        r.stickY = Limit(r.stickY, -HOST_PAD_STICK_LIMIT, HOST_PAD_STICK_LIMIT);
        r.secondStickX = Limit(r.secondStickX, -HOST_PAD_STICK_LIMIT, HOST_PAD_STICK_LIMIT);
        r.secondStickY = Limit(r.secondStickY, -HOST_PAD_STICK_LIMIT, HOST_PAD_STICK_LIMIT);
        r.triggerLeft = Limit(r.triggerLeft, 0, HOST_PAD_ANALOG_LIMIT);
        r.triggerRight = Limit(r.triggerRight, 0, HOST_PAD_ANALOG_LIMIT);
        r.analogA = Limit(r.analogA, 0, HOST_PAD_ANALOG_LIMIT);
        r.analogB = Limit(r.analogB, 0, HOST_PAD_ANALOG_LIMIT);
    }
}

void hostPadRecalibrate(uint32_t portBits) {
    PadState& s = S();
    if (s.recalibrateLog.size() < kMaxLog) s.recalibrateLog.push_back({NowMs(), portBits});
    // Port 0 is the top bit, so 0xA0000000 selects ports 0 and 2. An empty port may be selected as
    // well; unless a pad has arrived by then, the next read clears its looking flag again.
    for (int p = 0; p < HOST_PAD_PORTS; ++p)
        if (portBits & HOST_PAD_PORT_BIT(p)) s.ports[p].looking = true;
}

void hostPadSetMotor(int port, uint32_t command) {
    if (!ValidPort(port) || command > HOST_PAD_MOTOR_STOP_HARD) return;
    PadState& s = S();
    // The command is kept whether or not a pad is present, and unplugging does not reset it.
    s.ports[port].motor = command;
    if (s.motorLog.size() < kMaxLog) s.motorLog.push_back({NowMs(), port, command});
}

// ---- controls ----
void hostPadControlReset(void) { S() = PadState{}; }

uint64_t hostPadControlNowMs(void) { return NowMs(); }

void hostPadControlPlug(uint64_t atMs, int port) { AddStep(atMs, port, StepKind::Plug, {}); }
void hostPadControlUnplug(uint64_t atMs, int port) { AddStep(atMs, port, StepKind::Unplug, {}); }
void hostPadControlSetState(uint64_t atMs, int port, const HostPadStatus* state) {
    if (state) AddStep(atMs, port, StepKind::SetState, *state);
}
void hostPadControlSetButtons(uint64_t atMs, int port, uint16_t buttons) {
    HostPadStatus state{};
    state.buttons = buttons;
    AddStep(atMs, port, StepKind::SetButtons, state);
}

void hostPadControlInjectError(uint64_t fromMs, uint64_t untilMs, int port, int8_t code) {
    // An empty window could never match. A window with HOST_PAD_ERR_NONE would hide older windows
    // beneath it, as the newest match wins.
    if (!ValidPort(port) || fromMs >= untilMs || code == HOST_PAD_ERR_NONE) return;
    S().errors.push_back({fromMs, untilMs, port, code});
}

int hostPadControlReadCount(void) { return S().readCalls; }
int hostPadControlInitCount(void) { return S().initCalls; }
bool hostPadControlStarted(void) { return S().started; }

int hostPadControlMotorCallCount(void) { return static_cast<int>(S().motorLog.size()); }
HostPadMotorCall hostPadControlMotorCall(int index) {
    const auto& log = S().motorLog;
    // A bad index yields an all-zero record, which looks like a stop command for port 0 at time 0;
    // check the index against the count first.
    if (index < 0 || static_cast<size_t>(index) >= log.size()) return HostPadMotorCall{0, 0, 0};
    return log[static_cast<size_t>(index)];
}
uint32_t hostPadControlMotorState(int port) {
    return ValidPort(port) ? S().ports[port].motor : HOST_PAD_MOTOR_STOP;
}

int hostPadControlRecalibrateCallCount(void) { return static_cast<int>(S().recalibrateLog.size()); }
HostPadRecalibrateCall hostPadControlRecalibrateCall(int index) {
    const auto& log = S().recalibrateLog;
    if (index < 0 || static_cast<size_t>(index) >= log.size()) return HostPadRecalibrateCall{0, 0};
    return log[static_cast<size_t>(index)];
}

// Also restarts the read count, but leaves the init count, the motor states, the script and the
// error windows as they are.
void hostPadControlClearLogs(void) {
    PadState& s = S();
    s.motorLog.clear();
    s.recalibrateLog.clear();
    s.readCalls = 0;
}

}  // extern "C"
