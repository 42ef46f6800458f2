#include "BZynScript.h"

#include "BZynCommand.h"
#include "BZynWell.h"

namespace {

// From an Else or a failed If at position i, walks forward to where the run goes on: for a failed
// If the matching Else or End, for an Else the matching End. Nested If blocks are counted; depth
// ends as the walked commands leave it. Gives the position of the stop, or count when the list
// ends first.
int SkipBlock(const BUtlObjectVector<BZynCommand*>& commands, int i, int& depth, bool stopAtElse) {
    const int target = depth;
    const int count = commands.Size();
    while (++i < count) {
        switch (commands[i]->GetType()) {
            case BZynCommand::IF:
                ++depth;
                break;
            case BZynCommand::ELSE:
                if (stopAtElse && depth == target) return i;
                break;
            case BZynCommand::END:
                if (depth-- == target) return i;
                break;
            default:
                break;
        }
    }
    return count;
}

}  // namespace

BZynScript::~BZynScript() {
    for (int i = 0; i < m_Commands.Size(); ++i) delete m_Commands[i];
}

void BZynScript::AddCommand(BZynCommand* command) {
    if (!command) return;
    if (m_Commands.Append(command) < 0) delete command;
}

void BZynScript::Execute(BZynWell& well) const {
    if (!well.EnterScript()) return;
    // The nesting depth of the If blocks is the run's own: only its differences matter, so a run
    // started by one of the commands cannot disturb it.
    int depth = 0;
    well.GetProperties().SetValueRange(0.0f, EXP_D0, 10);
    const int count = m_Commands.Size();
    for (int i = 0; i < count; ++i) {
        const BZynCommand* command = m_Commands[i];
        switch (command->GetType()) {
            case BZynCommand::IF:
                ++depth;
                if (command->Execute(well) == 0.0f) i = SkipBlock(m_Commands, i, depth, true);
                break;
            case BZynCommand::ELSE:
                i = SkipBlock(m_Commands, i, depth, false);
                break;
            case BZynCommand::END:
                --depth;
                break;
            case BZynCommand::EXIT:
                i = count;
                break;
            default:
                command->Execute(well);
                break;
        }
    }
    well.LeaveScript();
}
