// The engine's load manager, as far as the game's memory front plugs into it.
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
};
