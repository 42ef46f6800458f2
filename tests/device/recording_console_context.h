// A console render context that records, as text, every call of the setters a state block applies,
// of the hardware operations and of DrawString, before doing what the context does.
// Entries read "SetZWrite(0)": bools as 0 or 1, numbers as printed by %g, colours in hex.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gcContext.h"

class RecordingConsoleContext : public gcContext {
public:
    RecordingConsoleContext(gcDevice* device, gcDisplay* display) : gcContext(device, display) {}

    std::vector<std::string> calls;
    // When set, each entry goes here instead of into calls.
    std::function<void(const std::string&)> sink;

    void Forget() { calls.clear(); }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }

    void SetClearColour(mddiColour c) override {
        Rec("SetClearColour(" + Hex(c) + ")");
        gcContext::SetClearColour(c);
    }
    void SetClearDepth(float d) override {
        Rec("SetClearDepth(" + Num(d) + ")");
        gcContext::SetClearDepth(d);
    }
    void SetProjectionMode(mddiProjectionMode m) override {
        Rec("SetProjectionMode(" + Num(m) + ")");
        gcContext::SetProjectionMode(m);
    }
    void SetScissor(const mddiRect* r) override {
        Rec(r ? "SetScissor(" + Num(r->left) + "," + Num(r->top) + "," + Num(r->right) + "," +
                    Num(r->bottom) + ")"
              : std::string("SetScissor(null)"));
        gcContext::SetScissor(r);
    }
    void SetCullMode(mddiCullMode m) override {
        Rec("SetCullMode(" + Num(m) + ")");
        gcContext::SetCullMode(m);
    }
    void SetColourWrite(bool r, bool g, bool b, bool a) override {
        Rec("SetColourWrite(" + Bits({r, g, b, a}) + ")");
        gcContext::SetColourWrite(r, g, b, a);
    }
    void EnableZBuffer(bool on) override {
        Rec("EnableZBuffer(" + Bits({on}) + ")");
        gcContext::EnableZBuffer(on);
    }
    void SetZCompare(mddiCompareMode m) override {
        Rec("SetZCompare(" + Num(m) + ")");
        gcContext::SetZCompare(m);
    }
    void SetZWrite(bool on) override {
        Rec("SetZWrite(" + Bits({on}) + ")");
        gcContext::SetZWrite(on);
    }
    void SetAlphaRef(float r) override {
        Rec("SetAlphaRef(" + Num(r) + ")");
        gcContext::SetAlphaRef(r);
    }
    void EnableFog(bool on) override {
        Rec("EnableFog(" + Bits({on}) + ")");
        gcContext::EnableFog(on);
    }
    void SetFog(mddiColour c, float s, float e) override {
        Rec("SetFog(" + Hex(c) + "," + Num(s) + "," + Num(e) + ")");
        gcContext::SetFog(c, s, e);
    }
    void SetStencilMask(unsigned m) override {
        Rec("SetStencilMask(" + Hex(m) + ")");
        gcContext::SetStencilMask(m);
    }
    void SetStencilWriteMask(unsigned m) override {
        Rec("SetStencilWriteMask(" + Hex(m) + ")");
        gcContext::SetStencilWriteMask(m);
    }
    void SetClearStencil(unsigned s) override {
        Rec("SetClearStencil(" + Num(s) + ")");
        gcContext::SetClearStencil(s);
    }
    void SetViewWindow(float l, float t, float r, float b) override {
        Rec("SetViewWindow(" + Num(l) + "," + Num(t) + "," + Num(r) + "," + Num(b) + ")");
        gcContext::SetViewWindow(l, t, r, b);
    }
    void SetCamera(float n, float f, float fov, float aspect) override {
        Rec("SetCamera(" + Num(n) + "," + Num(f) + "," + Num(fov) + "," + Num(aspect) + ")");
        gcContext::SetCamera(n, f, fov, aspect);
    }
    void SetZBias(float b) override {
        Rec("SetZBias(" + Num(b) + ")");
        gcContext::SetZBias(b);
    }
    void SetZRange(float n, float f) override {
        Rec("SetZRange(" + Num(n) + "," + Num(f) + ")");
        gcContext::SetZRange(n, f);
    }
    void SetFillMode(mddiFillMode m) override {
        Rec("SetFillMode(" + Num(m) + ")");
        gcContext::SetFillMode(m);
    }
    void SetAmbientLight(mddiColour c) override {
        Rec("SetAmbientLight(" + Hex(c) + ")");
        gcContext::SetAmbientLight(c);
    }
    void EnableLight(int i, bool on) override {
        Rec("EnableLight(" + Num(i) + "," + Bits({on}) + ")");
        gcContext::EnableLight(i, on);
    }
    void SetLightType(int i, mddiLightType t) override {
        Rec("SetLightType(" + Num(i) + "," + Num(t) + ")");
        gcContext::SetLightType(i, t);
    }
    void SetLightColour(int i, mddiColour c) override {
        Rec("SetLightColour(" + Num(i) + "," + Hex(c) + ")");
        gcContext::SetLightColour(i, c);
    }
    void SetLightDirection(int i, const mddiVector* v) override {
        Rec("SetLightDirection(" + Num(i) + "," + Vec(v) + ")");
        gcContext::SetLightDirection(i, v);
    }
    void SetLightPosition(int i, const mddiVector* v) override {
        Rec("SetLightPosition(" + Num(i) + "," + Vec(v) + ")");
        gcContext::SetLightPosition(i, v);
    }
    void SetLightRange(int i, float r) override {
        Rec("SetLightRange(" + Num(i) + "," + Num(r) + ")");
        gcContext::SetLightRange(i, r);
    }
    void SetLightAttenuation(int i, float c, float l, float q) override {
        Rec("SetLightAttenuation(" + Num(i) + "," + Num(c) + "," + Num(l) + "," + Num(q) + ")");
        gcContext::SetLightAttenuation(i, c, l, q);
    }
    void SetLightCone(int i, float a, float b, float c) override {
        Rec("SetLightCone(" + Num(i) + "," + Num(a) + "," + Num(b) + "," + Num(c) + ")");
        gcContext::SetLightCone(i, a, b, c);
    }
    void EnableStencilBuffer(bool on) override {
        Rec("EnableStencilBuffer(" + Bits({on}) + ")");
        gcContext::EnableStencilBuffer(on);
    }
    void SetStencilCompare(mddiCompareMode m) override {
        Rec("SetStencilCompare(" + Num(m) + ")");
        gcContext::SetStencilCompare(m);
    }
    void SetStencilRef(int r) override {
        Rec("SetStencilRef(" + Num(r) + ")");
        gcContext::SetStencilRef(r);
    }
    void SetStencilOp(mddiStencilOp f, mddiStencilOp d, mddiStencilOp p) override {
        Rec("SetStencilOp(" + Num(f) + "," + Num(d) + "," + Num(p) + ")");
        gcContext::SetStencilOp(f, d, p);
    }
    void DrawString(const char* text, int x, int y, mddiColour c) override {
        Rec(std::string("DrawString(") + (text ? text : "null") + "," + Num(x) + "," + Num(y) + "," + Hex(c) +
            ")");
        gcContext::DrawString(text, x, y, c);
    }

protected:
    void LoadHardwareMatrix(mddiMatrixType t) override {
        Rec("LoadHardwareMatrix(" + Num(t) + ")");
        gcContext::LoadHardwareMatrix(t);
    }
    void SetupHardwareProjection() override {
        Rec("SetupHardwareProjection()");
        gcContext::SetupHardwareProjection();
    }
    void SetupHardwareLight(int i) override {
        Rec("SetupHardwareLight(" + Num(i) + ")");
        gcContext::SetupHardwareLight(i);
    }

private:
    void Rec(const std::string& s) {
        if (sink)
            sink(s);
        else
            calls.push_back(s);
    }
    static std::string Num(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }
    static std::string Hex(unsigned v) {
        char b[16];
        std::snprintf(b, sizeof b, "%08X", v);
        return b;
    }
    static std::string Vec(const mddiVector* v) {
        return v ? Num(v->x) + " " + Num(v->y) + " " + Num(v->z) : std::string("null");
    }
    static std::string Bits(std::initializer_list<bool> bits) {
        std::string s;
        for (bool b : bits) s += b ? '1' : '0';
        return s;
    }
};
