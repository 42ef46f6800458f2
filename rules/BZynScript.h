// The body of a rule-script block: commands run in order against a well, with If / Else / End
// making parts of the list conditional and Exit ending the run early. Scripts are shared through
// smart pointers by the event table, custom events, levels and patterns that hold them.
#pragma once

#include "BUtlObjectVector.h"
#include "guMemory.h"

class BZynCommand;
class BZynWell;

class BZynScript {
public:
    GU_MEMORY_CLASS_OPERATORS

    static constexpr int INITIAL_COMMANDS = 128;

    BZynScript() : m_Commands(INITIAL_COMMANDS) {}
    // Destroys every command.
    ~BZynScript();
    BZynScript(const BZynScript&) = delete;
    BZynScript& operator=(const BZynScript&) = delete;

    // Appends the command and takes ownership of it; a null command is ignored. A command that
    // cannot be stored is destroyed.
    void AddCommand(BZynCommand* command);

    // Clears the script locals (properties 41-50) and runs the commands. A run may start another
    // (an "Event" command); runs nested deeper than the well allows are dropped.
    void Execute(BZynWell& well) const;

    int GetCommandCount() const { return m_Commands.Size(); }
    const BZynCommand* GetCommand(int i) const { return m_Commands[i]; }

private:
    BUtlObjectVector<BZynCommand*> m_Commands;
};
