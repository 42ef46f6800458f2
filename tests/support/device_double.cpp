/*
 * Stands in for a graphics device so engine code can run without one: calls become text lines in a
 * shared log, and set values are kept for the getters. Control enters at mddiCreate, which hands
 * out one device; that device makes displays, render contexts and shaders, and a context makes
 * skinning extensions. One Controls object, reached through Double(), is shared by them: it holds
 * the log, the switches that make creation fail and the count of live objects. Tests set the
 * switches before the call they should affect, then read the log through Calls.
 */
#include "device_double.h"

#include <cstdio>

namespace device_double {

// A function-local static is built on first use, so the first caller finds it ready whatever the
// order of static initialisation. Callers get a reference to the one object, so a switch set
// through it takes effect at the next call that reads it.
Controls& Double() {
    static Controls controls;
    return controls;
}

void Reset() {
    Controls& c = Double();
    // Objects from before the reset may still be alive and will decrement the count when
    // destroyed, so the count must survive the assignment below.
    const int live = c.live;
    c = Controls();
    // The assignment copied a pointer to the temporary's ownCalls, which is gone by now, so calls
    // is pointed back at this object's own log. A log that a test had supplied is detached here,
    // not emptied.
    c.calls = &c.ownCalls;
    c.live = live;
}

void Record(const std::string& line) {
    Controls& c = Double();
    if (c.record && c.calls) c.calls->push_back(line);
}

// Reads whichever log calls points at, so it must point at one. The match is on the start of the
// line and respects case; the empty default prefix matches every line. "Context::SetZ" picks up
// SetZCompare, SetZWrite, SetZBias and SetZRange together, so add the "(" to select a single call.
std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : *Double().calls)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

std::string Arg(int value) { return std::to_string(value); }
std::string Arg(unsigned int value) { return std::to_string(value); }
// A pointer also converts to bool, so a C string given to Arg or Args would come out as "1". That
// is why the lines that carry text are built by hand and passed to Record.
std::string Arg(bool value) { return value ? "1" : "0"; }
std::string Arg(float value) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 1.0f gives "1", 0.5f gives "0.5"
    // and 1234567.0f gives "1.23457e+06". Floats that differ only beyond that produce the same
    // line.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// ---- Render context ----

RecordingContext::RecordingContext(mddiDevice* dev, mddiDisplay* disp) : device(dev), display(disp) {
    ++Double().live;
    // The context takes a reference on both objects and gives them back in the destructor, in
    // reverse order. Either may be null.
    if (device) device->AddRef();
    if (display) display->AddRef();
    for (auto& stack : stacks)
        for (mddiMatrix& m : stack) m.Identity();
}

RecordingContext::~RecordingContext() {
    --Double().live;
    if (display) display->Release();
    if (device) device->Release();
}

void RecordingContext::BeginFrame() {
    // Only BeginFrame counts, so STAT_FRAME already includes a frame that has not been ended.
    ++frames;
    Call("Context::BeginFrame");
}
void RecordingContext::EndFrame() { Call("Context::EndFrame"); }
void RecordingContext::SetClearColour(mddiColour colour) {
    clearColour = colour;
    Call("Context::SetClearColour", static_cast<unsigned int>(colour));
}
void RecordingContext::SetClearDepth(float depth) {
    clearDepth = depth;
    Call("Context::SetClearDepth", depth);
}
void RecordingContext::SetClearStencil(unsigned int s) {
    clearStencil = s;
    Call("Context::SetClearStencil", s);
}
void RecordingContext::Clear(unsigned int mask) { Call("Context::Clear", mask); }

void RecordingContext::IdentityMatrix(mddiMatrixType type) {
    // The call is logged before the type is checked, so an invalid type leaves a line but changes
    // no stack. LoadMatrix and MultMatrix do the same, also for a null matrix.
    Call("Context::IdentityMatrix", static_cast<int>(type));
    if (ValidType(type)) stacks[type][tops[type]].Identity();
}

void RecordingContext::LoadMatrix(mddiMatrixType type, const mddiMatrix* matrix) {
    Call("Context::LoadMatrix", static_cast<int>(type));
    if (ValidType(type) && matrix) stacks[type][tops[type]] = *matrix;
}

void RecordingContext::PushMatrix(mddiMatrixType type) {
    // ValidType must come first, as it guards both array lookups. Every stack has 32 slots in
    // memory, but the limit is its STACK_CAPACITY: with capacity 2, the first push moves the top
    // from 0 to 1, and the second is refused because 1 + 1 >= 2.
    if (!ValidType(type) || tops[type] + 1 >= STACK_CAPACITY[type]) {
        Record("Context::PushMatrix(" + Arg(static_cast<int>(type)) + "):refused");
        return;
    }
    Call("Context::PushMatrix", static_cast<int>(type));
    // The new level starts as a copy of the current one, so the matrix in force does not change
    // until something is loaded or multiplied.
    stacks[type][tops[type] + 1] = stacks[type][tops[type]];
    ++tops[type];
}

void RecordingContext::PopMatrix(mddiMatrixType type) {
    // Level 0 is the base and cannot be popped, which keeps the index from going negative. A
    // popped level keeps its old contents until the next push overwrites them.
    if (!ValidType(type) || tops[type] == 0) {
        Record("Context::PopMatrix(" + Arg(static_cast<int>(type)) + "):refused");
        return;
    }
    Call("Context::PopMatrix", static_cast<int>(type));
    --tops[type];
}

void RecordingContext::MultMatrix(mddiMatrixType type, const mddiMatrix* matrix) {
    Call("Context::MultMatrix", static_cast<int>(type));
    if (!ValidType(type) || !matrix) return;
    mddiMatrix& top = stacks[type][tops[type]];
    // The stack top is both the object Mult is called on and its second argument, so Mult has to
    // work with that aliasing.
    top.Mult(*matrix, top);
}

// Gives a pointer into the stack itself, so writing through it changes that level without leaving
// a line. After a push or pop it still points at the old level; fetch it again to get the new top.
mddiMatrix* RecordingContext::GetMatrix(mddiMatrixType type) {
    return ValidType(type) ? &stacks[type][tops[type]] : nullptr;
}

void RecordingContext::SetProjectionMode(mddiProjectionMode mode) {
    projection = mode;
    Call("Context::SetProjectionMode", static_cast<int>(mode));
}
void RecordingContext::SetViewWindow(float l, float t, float r, float b) {
    window[0] = l, window[1] = t, window[2] = r, window[3] = b;
    Call("Context::SetViewWindow", l, t, r, b);
}
// Like the other getters with several outputs, it skips null pointers, so a caller can ask for
// just the values it needs.
void RecordingContext::GetViewWindow(float* l, float* t, float* r, float* b) {
    if (l) *l = window[0];
    if (t) *t = window[1];
    if (r) *r = window[2];
    if (b) *b = window[3];
}
void RecordingContext::SetCamera(float n, float f, float fov, float aspect) {
    camera[0] = n, camera[1] = f, camera[2] = fov, camera[3] = aspect;
    Call("Context::SetCamera", n, f, fov, aspect);
}
void RecordingContext::GetCamera(float* n, float* f, float* fov, float* aspect) {
    if (n) *n = camera[0];
    if (f) *f = camera[1];
    if (fov) *fov = camera[2];
    if (aspect) *aspect = camera[3];
}
void RecordingContext::SetScissor(const mddiRect* rect) {
    // A null rectangle leaves no line at all, unlike a null light vector, which is logged and then
    // ignored.
    if (!rect) return;
    scissor = *rect;
    Call("Context::SetScissor", rect->left, rect->top, rect->right, rect->bottom);
}
void RecordingContext::GetScissor(mddiRect* rect) {
    if (rect) *rect = scissor;
}

// There is no stream behind this: callers get null every time, and only the type, format and count
// reach the log.
gcPrimStream* RecordingContext::BeginPrims(mddiShader*, mddiPrimType type, unsigned int format, int count) {
    Call("Context::BeginPrims", static_cast<int>(type), format, count);
    return nullptr;
}
void RecordingContext::DrawString(const char* text, int x, int y, mddiColour colour) {
    // Null text is written as empty, and the colour is a decimal number: "hi" at 10,20 with colour
    // value 255 gives "Context::DrawString(hi,10,20,255)".
    Record(std::string("Context::DrawString(") + (text ? text : "") + "," + Args(x, y, static_cast<unsigned int>(colour)) +
           ")");
}

void RecordingContext::SetAmbientLight(mddiColour colour) {
    ambient = colour;
    Call("Context::SetAmbientLight", static_cast<unsigned int>(colour));
}
void RecordingContext::EnableLight(int light, bool on) {
    Call("Context::EnableLight", light, on);
    // Valid accepts 0 to 3. Setting light 4 is still logged but stores nothing, and its getters
    // answer with defaults; the other light setters follow the same pattern.
    if (Valid(light)) lights[light].enabled = on;
}
void RecordingContext::SetLightType(int light, mddiLightType type) {
    Call("Context::SetLightType", light, static_cast<int>(type));
    if (Valid(light)) lights[light].type = type;
}
void RecordingContext::SetLightColour(int light, mddiColour colour) {
    Call("Context::SetLightColour", light, static_cast<unsigned int>(colour));
    if (Valid(light)) lights[light].colour = colour;
}
void RecordingContext::SetLightPosition(int light, const mddiVector* v) {
    // The line holds only the light's index, not the vector, so a test that cares about the value
    // must read it back with GetLightPosition. SetLightDirection works the same way.
    Call("Context::SetLightPosition", light);
    if (Valid(light) && v) lights[light].position = *v;
}
void RecordingContext::GetLightPosition(int light, mddiVector* v) {
    if (v) *v = Valid(light) ? lights[light].position : mddiVector();
}
void RecordingContext::SetLightDirection(int light, const mddiVector* v) {
    Call("Context::SetLightDirection", light);
    if (Valid(light) && v) lights[light].direction = *v;
}
void RecordingContext::GetLightDirection(int light, mddiVector* v) {
    if (v) *v = Valid(light) ? lights[light].direction : mddiVector();
}
void RecordingContext::SetLightRange(int light, float range) {
    Call("Context::SetLightRange", light, range);
    if (Valid(light)) lights[light].range = range;
}
void RecordingContext::SetLightAttenuation(int light, float c, float l, float q) {
    Call("Context::SetLightAttenuation", light, c, l, q);
    if (!Valid(light)) return;
    float* a = lights[light].attenuation;
    a[0] = c, a[1] = l, a[2] = q;
}
void RecordingContext::GetLightAttenuation(int light, float* c, float* l, float* q) {
    // Zeros stand in for an invalid light, so the outputs are written either way and never keep a
    // caller's old values.
    const float none[3] = {};
    const float* a = Valid(light) ? lights[light].attenuation : none;
    if (c) *c = a[0];
    if (l) *l = a[1];
    if (q) *q = a[2];
}
void RecordingContext::SetLightCone(int light, float a, float b, float c) {
    Call("Context::SetLightCone", light, a, b, c);
    if (!Valid(light)) return;
    float* k = lights[light].cone;
    k[0] = a, k[1] = b, k[2] = c;
}
void RecordingContext::GetLightCone(int light, float* a, float* b, float* c) {
    const float none[3] = {};
    const float* k = Valid(light) ? lights[light].cone : none;
    if (a) *a = k[0];
    if (b) *b = k[1];
    if (c) *c = k[2];
}

void RecordingContext::SetCullMode(mddiCullMode mode) {
    cull = mode;
    Call("Context::SetCullMode", static_cast<int>(mode));
}
void RecordingContext::SetColourWrite(bool r, bool g, bool b, bool a) {
    colourWrite[0] = r, colourWrite[1] = g, colourWrite[2] = b, colourWrite[3] = a;
    // The four flags are joined without commas: red, green and alpha on with blue off gives
    // "Context::SetColourWrite(1101)".
    Record(std::string("Context::SetColourWrite(") + Arg(r) + Arg(g) + Arg(b) + Arg(a) + ")");
}
void RecordingContext::GetColourWrite(bool* r, bool* g, bool* b, bool* a) {
    if (r) *r = colourWrite[0];
    if (g) *g = colourWrite[1];
    if (b) *b = colourWrite[2];
    if (a) *a = colourWrite[3];
}
void RecordingContext::EnableZBuffer(bool on) {
    zBuffer = on;
    Call("Context::EnableZBuffer", on);
}
void RecordingContext::SetZCompare(mddiCompareMode mode) {
    zCompare = mode;
    Call("Context::SetZCompare", static_cast<int>(mode));
}
void RecordingContext::SetZWrite(bool on) {
    zWrite = on;
    Call("Context::SetZWrite", on);
}
void RecordingContext::SetZBias(float bias) {
    zBias = bias;
    Call("Context::SetZBias", bias);
}
void RecordingContext::SetZRange(float n, float f) {
    zRange[0] = n, zRange[1] = f;
    Call("Context::SetZRange", n, f);
}
void RecordingContext::GetZRange(float* n, float* f) {
    if (n) *n = zRange[0];
    if (f) *f = zRange[1];
}
void RecordingContext::EnableStencilBuffer(bool on) {
    stencil = on;
    Call("Context::EnableStencilBuffer", on);
}
void RecordingContext::SetStencilCompare(mddiCompareMode mode) {
    stencilCompare = mode;
    Call("Context::SetStencilCompare", static_cast<int>(mode));
}
void RecordingContext::SetStencilRef(int ref) {
    stencilRef = ref;
    Call("Context::SetStencilRef", ref);
}
void RecordingContext::SetStencilMask(unsigned int mask) {
    stencilMask = mask;
    Call("Context::SetStencilMask", mask);
}
void RecordingContext::SetStencilWriteMask(unsigned int mask) {
    stencilWriteMask = mask;
    Call("Context::SetStencilWriteMask", mask);
}
void RecordingContext::SetStencilOp(mddiStencilOp fail, mddiStencilOp depthFail, mddiStencilOp pass) {
    stencilOps[0] = fail, stencilOps[1] = depthFail, stencilOps[2] = pass;
    Call("Context::SetStencilOp", static_cast<int>(fail), static_cast<int>(depthFail), static_cast<int>(pass));
}
void RecordingContext::GetStencilOp(mddiStencilOp* fail, mddiStencilOp* depthFail, mddiStencilOp* pass) {
    if (fail) *fail = stencilOps[0];
    if (depthFail) *depthFail = stencilOps[1];
    if (pass) *pass = stencilOps[2];
}
void RecordingContext::SetAlphaRef(float ref) {
    alphaRef = ref;
    Call("Context::SetAlphaRef", ref);
}
void RecordingContext::SetFillMode(mddiFillMode mode) {
    fill = mode;
    Call("Context::SetFillMode", static_cast<int>(mode));
}
void RecordingContext::EnableFog(bool on) {
    fog = on;
    Call("Context::EnableFog", on);
}
void RecordingContext::SetFog(mddiColour colour, float start, float end) {
    fogColour = colour, fogRange[0] = start, fogRange[1] = end;
    Call("Context::SetFog", static_cast<unsigned int>(colour), start, end);
}
void RecordingContext::GetFog(mddiColour* colour, float* start, float* end) {
    if (colour) *colour = fogColour;
    if (start) *start = fogRange[0];
    if (end) *end = fogRange[1];
}

// GetIntStat also goes through here, so a frame count passes through float, which is exact up to
// 16777216. Statistics other than STAT_FRAME read as 0.
float RecordingContext::GetFloatStat(mddiStatType stat) {
    if (stat == STAT_FRAME) return static_cast<float>(frames);
    return 0.0f;
}

mddiObject* RecordingContext::GetExtension(unsigned int id) {
    Call("Context::GetExtension", id);
    // Each successful request makes a new object that adds to the live count until it is
    // destroyed; nothing is cached in the context.
    if (id == MDDI_EXT_HARDWARE_SKINNING && Double().skinning) return new RecordingSkinning();
    return nullptr;
}

// Uses the same condition as GetExtension but makes no object and writes no line, so a mere probe
// does not show in the log.
bool RecordingContext::VerifyExtension(unsigned int id) { return id == MDDI_EXT_HARDWARE_SKINNING && Double().skinning; }

// ---- Shader ----

std::string Code(unsigned int id) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte is the first character: 0x00584554 holds 54, 45, 58 and 00 from the low
        // end and becomes "TEX". An id with all four bytes set gives four characters, and id 0
        // gives empty text.
        const char c = static_cast<char>((id >> (8 * i)) & 0xFF);
        if (!c) break;
        text += c;
    }
    return text;
}

// The name must not be null, since a std::string is built from it; NewShader passes the word
// "null" in that case.
RecordingShader::RecordingShader(const char* t) : type(t) { ++Double().live; }
RecordingShader::~RecordingShader() { --Double().live; }

void RecordingShader::Line(const char* call, unsigned int id, const std::string& value) {
    Record("Shader(" + type + ")::" + call + "(" + Code(id) + "," + value + ")");
}

bool RecordingShader::SetTexture(unsigned int id, mddiTexture* t) {
    texture = t;
    // Only the presence of a texture is logged, which keeps lines the same from run to run. To
    // check which texture was set, compare the texture field.
    Line("SetTexture", id, t ? "texture" : "null");
    return true;
}
bool RecordingShader::SetInt(unsigned int id, int value) {
    Line("SetInt", id, Arg(value));
    return true;
}
bool RecordingShader::SetFloat(unsigned int id, float value) {
    Line("SetFloat", id, Arg(value));
    return true;
}
bool RecordingShader::SetColour(unsigned int id, mddiColour value) {
    char text[16];
    // Eight upper-case hex digits, zero-padded, which with the terminator fit the buffer. Context
    // lines write colours in decimal instead, so FF102030 here would be 4279246896 there.
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned int>(value));
    Line("SetColour", id, text);
    return true;
}
bool RecordingShader::SetVector(unsigned int id, const mddiVector& v) {
    Line("SetVector", id, Args(v.x, v.y, v.z));
    return true;
}
bool RecordingShader::SetMatrix(unsigned int id, const mddiMatrix& m) {
    std::string text;
    // Elements are separated by spaces, in storage order, which sets them apart from the comma
    // after the id.
    for (float element : m.m) text += (text.empty() ? "" : " ") + Arg(element);
    Line("SetMatrix", id, text);
    return true;
}

// ---- Device ----

int RecordingDevice::GetLibraryInfo(mddiLibInfo* info) {
    if (info) *info = mddiLibInfo{MDDI_VERSION_MAJOR, MDDI_VERSION_MINOR, 0, 0};
    return 1;
}

mddiDisplay* RecordingDevice::NewDisplay(int number) {
    // Logged before the switches are looked at, so an attempt that is made to fail still shows up.
    // The other New methods do likewise.
    Call("Device::NewDisplay", number);
    // nullDisplay wins over makeDisplay when both are set.
    if (Double().nullDisplay) return nullptr;
    return Double().makeDisplay ? Double().makeDisplay() : new RecordingDisplay();
}

mddiRenderContext* RecordingDevice::NewRenderContext(mddiDisplay* display) {
    Call("Device::NewRenderContext");
    if (Double().nullRenderContext) return nullptr;
    return new RecordingContext(this, display);
}

mddiTexture* RecordingDevice::NewTexture(mddiRenderContext*) {
    Call("Device::NewTexture");
    // Textures and primitive buffers come back null every time; no switch in Controls changes
    // that.
    return nullptr;
}

mddiPrimBuffer* RecordingDevice::NewPrimBuffer(mddiRenderContext*) {
    Call("Device::NewPrimBuffer");
    return nullptr;
}

mddiShader* RecordingDevice::NewShader(mddiRenderContext*, const char* type, const char* auxiliary) {
    Record(std::string("Device::NewShader(") + (type ? type : "null") + "," + (auxiliary ? auxiliary : "null") + ")");
    if (Double().nullShader) return nullptr;
    return new RecordingShader(type ? type : "null");
}

void RecordingDevice::AddCustomShader(const char* name, const char* auxiliary) {
    Record(std::string("Device::AddCustomShader(") + (name ? name : "null") + "," + (auxiliary ? auxiliary : "null") +
           ")");
}

}  // namespace device_double

int mddiCreate(int major, int minor, mddiDevice** device) {
    // Built on the first call and shared by later ones, so repeated creation yields the same
    // pointer.
    static device_double::RecordingDevice theDevice;
    device_double::Call("mddiCreate", major, minor);
    // Both numbers must match exactly; a newer minor version is refused as well.
    const bool right = major == MDDI_VERSION_MAJOR && minor == MDDI_VERSION_MINOR;
    // The pointer and the result are steered separately: with the right version, a test can
    // combine a null device with MDDI_ERROR_NONE, or a valid device with an error code. A wrong
    // version stores null and returns MDDI_ERROR_WRONG_VERSION whatever the switches say.
    if (device) *device = right && !device_double::Double().nullDevice ? &theDevice : nullptr;
    return right ? device_double::Double().createResult : MDDI_ERROR_WRONG_VERSION;
}
