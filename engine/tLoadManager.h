// The engine's load manager, as far as the game's memory front and the streamed files plug into
// it.
#pragma once

class tLoadManager {
public:
    // Switches the default heap around the load manager's work. A load manager that holds one
    // calls SaveState(1) and RestoreState(0) before each load task, and SaveState(0) and
    // RestoreState(1) after it; without one it switches nothing.
    class MemoryManager {
    public:
        virtual void SetMemoryPool(unsigned int allocator) = 0;
        virtual void SaveState(unsigned int slot) = 0;
        virtual void RestoreState(unsigned int slot) = 0;
        virtual ~MemoryManager() {}
    };

    // Lets the main thread run once from inside a load (the engine mutex is lent through
    // tPlatform::CycleTasks). Streamed files call it while they wait for the disc.
    static void LoadThreadIdle();
};
