// The application object, as far as the layers below read it; the shell defines it.
#pragma once
#include <cstdint>

class BFlwGameFlow;

// Set while the console's reset button has been seen pressed.
extern bool g_bGCNResetPress;

class BAppGame {
public:
    static BAppGame* GetInstance();
    // The main-loop object, or null before it is created.
    BFlwGameFlow* GetGameFlow();

    // The text language (0 English, 1 Japanese); it also picks the folder of the voice lines.
    int32_t GetLanguage() const { return m_Language; }
    void SetLanguage(int32_t language) { m_Language = language; }

private:
    int32_t m_Language = 0;
};
