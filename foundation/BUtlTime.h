// Millisecond stopwatch over the core clock, and the program's one global stopwatch that paces
// the input update.
#pragma once

class BUtlTime {
public:
    BUtlTime() { ResetStartTime(); }

    // Starts measuring from now.
    void ResetStartTime() {
        m_Start = GetSystemTime();
        m_Elapsed = 0;
    }
    // Milliseconds since the start; unsigned, so it stays right across the clock's 32-bit wrap.
    unsigned int GetElapsedTime() {
        m_Elapsed = GetSystemTime() - m_Start;
        return m_Elapsed;
    }

    // The core's millisecond clock.
    static unsigned int GetSystemTime();

    // Creates the global stopwatch when there is none yet and returns it.
    static BUtlTime* CreateStaticInstance();
    // The global stopwatch, or null before CreateStaticInstance.
    static BUtlTime* GetStaticInstance() { return s_Instance; }

    static BUtlTime* s_Instance;

private:
    unsigned int m_Start = 0;
    unsigned int m_Elapsed = 0;
};
