// A recording wrapper of a render context: every call goes on to the wrapped context (the console
// context over the host graphics processor, in the scene tests), and every call that changes
// state or draws is first written as one line of text, so a test sees exactly what the engine
// asked of the device, in order. Lines read "SetScissor(320,0,640,240)": numbers as %g, colours
// as 8 hex digits, vectors as "x y z", bools as 0 or 1. Getters pass through unrecorded.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "mddiRenderContext.h"

// Sends device calls on to one wrapped context, first turning those that change state or draw into
// lines of text. An override formats its arguments with Num, Hex, Vec or Mat, Rec joins them into
// one line, and Note appends that line to `calls` while `record` is on. Forwarding does not depend
// on `record`, so switching it off leaves rendering unchanged. Some lines are shortened, so
// lastShader and lastMultiplied keep what the text of BeginPrims and MultMatrix leaves out. The
// wrapped context must not be null, as the constructor takes a reference on it at once.
class RecordingRenderContext final : public mddiRenderContext {
public:
    // Holds one reference on the wrapped context.
    explicit RecordingRenderContext(mddiRenderContext* inner) : inner(inner) { inner->AddRef(); }
    // Gives back the reference taken by the constructor.
    ~RecordingRenderContext() override { inner->Release(); }

    // The pointer is borrowed: no reference is added for the caller. Calls made through it reach
    // the context without leaving a line.
    mddiRenderContext* Inner() const { return inner; }

    // Grows until Forget is called or a test empties it.
    std::vector<std::string> calls;
    // False stops the lines only; calls are still forwarded, and lastShader and lastMultiplied are
    // still updated.
    bool record = true;
    // Null when BeginPrims was given no shader. DrawPrimBuffer does not change it, and no
    // reference is held.
    mddiShader* lastShader = nullptr;  // of the last BeginPrims
    // A copy, so it stays readable after the caller's matrix is gone. A null matrix leaves the
    // earlier value here.
    mddiMatrix lastMultiplied;         // of the last MultMatrix
    // While null, GetExtension asks the wrapped context. Whoever sets it must keep the object
    // alive as long as it can be asked for.
    mddiObject* skinningInPlace = nullptr;  // no reference held

    // Drops the lines only; lastShader, lastMultiplied and `record` keep their values.
    void Forget() { calls.clear(); }
    // The lines that start with one of the prefixes, in order.
    std::vector<std::string> Lines(std::initializer_list<const char*> prefixes) const {
        std::vector<std::string> lines;
        for (const std::string& c : calls)
            for (const char* p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    // rfind with position 0 can match only at the start of the line. "SetLight"
                    // therefore picks up SetLightType and SetLightRange alike, while
                    // "SetLightType(" picks up that one call.
                    lines.push_back(c);
                    // A line that fits two prefixes, such as "SetZ" and "SetZBias", is copied
                    // once.
                    break;
                }
        return lines;
    }
    // Public, so a test's own objects can put lines in sequence with the device calls; these obey
    // `record` too.
    void Note(const std::string& line) {
        if (record) calls.push_back(line);
    }

    // ---- Frame and clear ----
    void BeginFrame() override { Rec("BeginFrame()"), inner->BeginFrame(); }
    void EndFrame() override { Rec("EndFrame()"), inner->EndFrame(); }
    // The comma operator finishes Rec before the forwarded call starts, so the line is in place
    // before anything that call sets off.
    void SetClearColour(mddiColour c) override { Rec("SetClearColour", Hex(c)), inner->SetClearColour(c); }
    mddiColour GetClearColour() override { return inner->GetClearColour(); }
    void SetClearDepth(float d) override { Rec("SetClearDepth", Num(d)), inner->SetClearDepth(d); }
    float GetClearDepth() override { return inner->GetClearDepth(); }
    void SetClearStencil(unsigned int s) override {
        Rec("SetClearStencil", Num(s)), inner->SetClearStencil(s);
    }
    unsigned int GetClearStencil() override { return inner->GetClearStencil(); }
    void Clear(unsigned int mask) override { Rec("Clear", Num(mask)), inner->Clear(mask); }

    // ---- Matrix stacks ----
    void IdentityMatrix(mddiMatrixType t) override {
        // Enum values are written as their numbers, through the implicit conversion to double.
        Rec("IdentityMatrix", Num(t)), inner->IdentityMatrix(t);
    }
    void LoadMatrix(mddiMatrixType t, const mddiMatrix* m) override {
        Rec("LoadMatrix", Num(t), Mat(m)), inner->LoadMatrix(t, m);
    }
    void PushMatrix(mddiMatrixType t) override { Rec("PushMatrix", Num(t)), inner->PushMatrix(t); }
    void PopMatrix(mddiMatrixType t) override { Rec("PopMatrix", Num(t)), inner->PopMatrix(t); }
    void MultMatrix(mddiMatrixType t, const mddiMatrix* m) override {
        // Copied whole because the line below shows only the translation.
        if (m) lastMultiplied = *m;
        Rec("MultMatrix", Num(t), Mat(m)), inner->MultMatrix(t, m);
    }
    // The wrapped context's own pointer is handed out, so a change written through it leaves no
    // line.
    mddiMatrix* GetMatrix(mddiMatrixType t) override { return inner->GetMatrix(t); }

    // ---- Projection, view window, camera, scissor ----
    void SetProjectionMode(mddiProjectionMode m) override {
        Rec("SetProjectionMode", Num(m)), inner->SetProjectionMode(m);
    }
    mddiProjectionMode GetProjectionMode() override { return inner->GetProjectionMode(); }
    void SetViewWindow(float l, float t, float r, float b) override {
        Rec("SetViewWindow", Num(l), Num(t), Num(r), Num(b)), inner->SetViewWindow(l, t, r, b);
    }
    void GetViewWindow(float* l, float* t, float* r, float* b) override { inner->GetViewWindow(l, t, r, b); }
    void SetCamera(float n, float f, float fov, float aspect) override {
        Rec("SetCamera", Num(n), Num(f), Num(fov), Num(aspect)), inner->SetCamera(n, f, fov, aspect);
    }
    void GetCamera(float* n, float* f, float* fov, float* aspect) override {
        inner->GetCamera(n, f, fov, aspect);
    }
    void SetScissor(const mddiRect* r) override {
        // Null is a valid argument here and reads "SetScissor(null)", which keeps it apart from an
        // empty rectangle, "SetScissor(0,0,0,0)".
        if (r)
            Rec("SetScissor", Num(r->left), Num(r->top), Num(r->right), Num(r->bottom));
        else
            Rec("SetScissor", "null");
        inner->SetScissor(r);
    }
    void GetScissor(mddiRect* r) override { inner->GetScissor(r); }

    // ---- Primitives and text ----
    gcPrimStream* BeginPrims(mddiShader* s, mddiPrimType type, unsigned int format, int count) override {
        // The shader is noted only as present or null; a test that needs to know which one reads
        // lastShader.
        Rec("BeginPrims", s ? "shader" : "null", Num(type), Hex(format), Num(count));
        lastShader = s;
        // The stream belongs to the wrapped context, so vertices written to it are not recorded.
        return inner->BeginPrims(s, type, format, count);
    }
    void EndPrims(gcPrimStream* stream) override { Rec("EndPrims()"), inner->EndPrims(stream); }
    void DrawPrimBuffer(mddiShader* s, mddiPrimBuffer* b) override {
        // Neither the shader nor the buffer shows in the line.
        Rec("DrawPrimBuffer()"), inner->DrawPrimBuffer(s, b);
    }
    void DrawString(const char* text, int x, int y, mddiColour c) override {
        // The text is copied without quotes or escapes: "a,b" at 10, 20 in colour FFFFFFFF reads
        // "DrawString(a,b,10,20,FFFFFFFF)". Null has to be replaced here because Rec builds a
        // std::string from it.
        Rec("DrawString", text ? text : "null", Num(x), Num(y), Hex(c)), inner->DrawString(text, x, y, c);
    }

    // ---- Lights ----
    int GetMaxLights() override { return inner->GetMaxLights(); }
    void SetAmbientLight(mddiColour c) override { Rec("SetAmbientLight", Hex(c)), inner->SetAmbientLight(c); }
    mddiColour GetAmbientLight() override { return inner->GetAmbientLight(); }
    void EnableLight(int i, bool on) override {
        Rec("EnableLight", Num(i), Num(on)), inner->EnableLight(i, on);
    }
    bool IsLightEnabled(int i) override { return inner->IsLightEnabled(i); }
    void SetLightType(int i, mddiLightType t) override {
        Rec("SetLightType", Num(i), Num(t)), inner->SetLightType(i, t);
    }
    mddiLightType GetLightType(int i) override { return inner->GetLightType(i); }
    void SetLightColour(int i, mddiColour c) override {
        Rec("SetLightColour", Num(i), Hex(c)), inner->SetLightColour(i, c);
    }
    mddiColour GetLightColour(int i) override { return inner->GetLightColour(i); }
    void SetLightPosition(int i, const mddiVector* v) override {
        // Vec copes with null for the line; the pointer itself is forwarded as it came.
        Rec("SetLightPosition", Num(i), Vec(v)), inner->SetLightPosition(i, v);
    }
    void GetLightPosition(int i, mddiVector* v) override { inner->GetLightPosition(i, v); }
    void SetLightDirection(int i, const mddiVector* v) override {
        Rec("SetLightDirection", Num(i), Vec(v)), inner->SetLightDirection(i, v);
    }
    void GetLightDirection(int i, mddiVector* v) override { inner->GetLightDirection(i, v); }
    void SetLightRange(int i, float r) override {
        Rec("SetLightRange", Num(i), Num(r)), inner->SetLightRange(i, r);
    }
    float GetLightRange(int i) override { return inner->GetLightRange(i); }
    void SetLightAttenuation(int i, float c, float l, float q) override {
        Rec("SetLightAttenuation", Num(i), Num(c), Num(l), Num(q)), inner->SetLightAttenuation(i, c, l, q);
    }
    void GetLightAttenuation(int i, float* c, float* l, float* q) override {
        inner->GetLightAttenuation(i, c, l, q);
    }
    void SetLightCone(int i, float a, float b, float c) override {
        Rec("SetLightCone", Num(i), Num(a), Num(b), Num(c)), inner->SetLightCone(i, a, b, c);
    }
    void GetLightCone(int i, float* a, float* b, float* c) override { inner->GetLightCone(i, a, b, c); }

    // ---- Rasteriser, depth, stencil, alpha, fill and fog ----
    void SetCullMode(mddiCullMode m) override { Rec("SetCullMode", Num(m)), inner->SetCullMode(m); }
    mddiCullMode GetCullMode() override { return inner->GetCullMode(); }
    void SetColourWrite(bool r, bool g, bool b, bool a) override {
        Rec("SetColourWrite", Num(r), Num(g), Num(b), Num(a)), inner->SetColourWrite(r, g, b, a);
    }
    void GetColourWrite(bool* r, bool* g, bool* b, bool* a) override { inner->GetColourWrite(r, g, b, a); }
    void EnableZBuffer(bool on) override { Rec("EnableZBuffer", Num(on)), inner->EnableZBuffer(on); }
    bool IsZBufferEnabled() override { return inner->IsZBufferEnabled(); }
    void SetZCompare(mddiCompareMode m) override { Rec("SetZCompare", Num(m)), inner->SetZCompare(m); }
    mddiCompareMode GetZCompare() override { return inner->GetZCompare(); }
    void SetZWrite(bool on) override { Rec("SetZWrite", Num(on)), inner->SetZWrite(on); }
    bool GetZWrite() override { return inner->GetZWrite(); }
    void SetZBias(float b) override { Rec("SetZBias", Num(b)), inner->SetZBias(b); }
    float GetZBias() override { return inner->GetZBias(); }
    void SetZRange(float n, float f) override { Rec("SetZRange", Num(n), Num(f)), inner->SetZRange(n, f); }
    void GetZRange(float* n, float* f) override { inner->GetZRange(n, f); }
    void EnableStencilBuffer(bool on) override {
        Rec("EnableStencilBuffer", Num(on)), inner->EnableStencilBuffer(on);
    }
    bool IsStencilBufferEnabled() override { return inner->IsStencilBufferEnabled(); }
    void SetStencilCompare(mddiCompareMode m) override {
        Rec("SetStencilCompare", Num(m)), inner->SetStencilCompare(m);
    }
    mddiCompareMode GetStencilCompare() override { return inner->GetStencilCompare(); }
    void SetStencilRef(int r) override { Rec("SetStencilRef", Num(r)), inner->SetStencilRef(r); }
    int GetStencilRef() override { return inner->GetStencilRef(); }
    // Masks go through Hex because %g keeps six digits: a mask of all ones would read 4.29497e+09
    // instead of FFFFFFFF.
    void SetStencilMask(unsigned int m) override { Rec("SetStencilMask", Hex(m)), inner->SetStencilMask(m); }
    unsigned int GetStencilMask() override { return inner->GetStencilMask(); }
    void SetStencilWriteMask(unsigned int m) override {
        Rec("SetStencilWriteMask", Hex(m)), inner->SetStencilWriteMask(m);
    }
    unsigned int GetStencilWriteMask() override { return inner->GetStencilWriteMask(); }
    void SetStencilOp(mddiStencilOp f, mddiStencilOp d, mddiStencilOp p) override {
        Rec("SetStencilOp", Num(f), Num(d), Num(p)), inner->SetStencilOp(f, d, p);
    }
    void GetStencilOp(mddiStencilOp* f, mddiStencilOp* d, mddiStencilOp* p) override {
        inner->GetStencilOp(f, d, p);
    }
    void SetAlphaRef(float r) override { Rec("SetAlphaRef", Num(r)), inner->SetAlphaRef(r); }
    float GetAlphaRef() override { return inner->GetAlphaRef(); }
    void SetFillMode(mddiFillMode m) override { Rec("SetFillMode", Num(m)), inner->SetFillMode(m); }
    mddiFillMode GetFillMode() override { return inner->GetFillMode(); }
    void EnableFog(bool on) override { Rec("EnableFog", Num(on)), inner->EnableFog(on); }
    bool IsFogEnabled() override { return inner->IsFogEnabled(); }
    void SetFog(mddiColour c, float s, float e) override {
        Rec("SetFog", Hex(c), Num(s), Num(e)), inner->SetFog(c, s, e);
    }
    void GetFog(mddiColour* c, float* s, float* e) override { inner->GetFog(c, s, e); }

    // ---- Statistics, limits, state stacks, extensions ----
    int GetIntStat(mddiStatType s) override { return inner->GetIntStat(s); }
    float GetFloatStat(mddiStatType s) override { return inner->GetFloatStat(s); }
    int GetMaxTextureDimension() override { return inner->GetMaxTextureDimension(); }
    void EnableStatsOverlay(bool on) override {
        Rec("EnableStatsOverlay", Num(on)), inner->EnableStatsOverlay(on);
    }
    bool IsStatsOverlayEnabled() override { return inner->IsStatsOverlayEnabled(); }
    void PushState(mddiStateMask m) override { Rec("PushState", Hex(m)), inner->PushState(m); }
    void PopState(mddiStateMask m) override { Rec("PopState", Hex(m)), inner->PopState(m); }
    // The hardware-skinning extension a test put in its place, else the wrapped context's.
    mddiObject* GetExtension(unsigned int id) override {
        // The replacement is returned without adding a reference, and only for this one id.
        return id == MDDI_EXT_HARDWARE_SKINNING && skinningInPlace ? skinningInPlace : inner->GetExtension(id);
    }
    // Answered by the wrapped context even when skinningInPlace is set.
    bool VerifyExtension(unsigned int id) override { return inner->VerifyExtension(id); }
    void DrawSync() override { Rec("DrawSync()"), inner->DrawSync(); }
    bool SetRenderTarget(mddiTexture* t) override {
        // The line is the same for a texture and for null.
        Rec("SetRenderTarget()");
        return inner->SetRenderTarget(t);
    }

    // -0 prints as 0.
    static std::string Num(double v) {
        // -0 compares equal to 0, so the assignment drops its sign; otherwise %g would print "-0"
        // and expected lines would depend on how a zero was computed.
        if (v == 0) v = 0;
        char b[32];
        // Six significant digits hide the widening from float: 0.1f prints as "0.1". Values that
        // differ only beyond the sixth digit print alike, for instance 1234567 and 1234568 as
        // "1.23457e+06".
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }
    static std::string Hex(unsigned int v) {
        char b[16];
        // Zero padding keeps the width fixed, so 255 reads "000000FF".
        std::snprintf(b, sizeof b, "%08X", v);
        return b;
    }
    static std::string Vec(const mddiVector* v) {
        // Spaces, not commas, separate the components, so a vector still counts as one argument in
        // the line.
        return v ? Num(v->x) + " " + Num(v->y) + " " + Num(v->z) : "null";
    }
    // The translation row alone: enough to tell the matrices of a test apart.
    static std::string Mat(const mddiMatrix* m) {
        // Elements 12 to 14 are the fourth row. The identity reads "t=0 0 0", and so does a pure
        // rotation; use lastMultiplied to check the rest.
        return m ? "t=" + Num(m->m[12]) + " " + Num(m->m[13]) + " " + Num(m->m[14]) : "null";
    }

private:
    // Takes the finished text, parentheses included. As a non-template it wins over the template
    // below when there are no further arguments.
    void Rec(const char* bare) { Note(bare); }
    // Each argument must convert to std::string, so numbers pass through Num or Hex first and a C
    // string must not be null.
    template <class... T>
    void Rec(const char* name, const T&... args) {
        std::string line = std::string(name) + "(";
        // Cleared after the first argument, so commas go only between arguments: "0.1" and "100"
        // for SetZRange build "SetZRange(", "SetZRange(0.1", "SetZRange(0.1,100", and the bracket
        // is added last.
        bool first = true;
        ((line += (first ? "" : ",") + std::string(args), first = false), ...);
        Note(line + ")");
    }

    // Assigned only in the constructor, so the reference released at the end is the one taken
    // there.
    mddiRenderContext* inner;
};
