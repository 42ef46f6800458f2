/*
 * Ties each message class to a category, a message id and a name by constructing one
 * heap-allocated registrar for it. RegisterMessages runs straight through a fixed list, and the
 * Register helper does the work through the constructor of BMsgRegistrar, then drops the pointer.
 * Nothing is returned, so the caller gets no result to test.
 */
#include "ZHMessages.h"

#include "BMsgDebug.h"
#include "BMsgMood.h"
#include "BMsgPlayframe.h"
#include "BMsgRegistrar.h"
#include "BMsgSound.h"
#include "BMsgStat.h"
#include "BMsgUserInput.h"
#include "BMsgWorld.h"

namespace {

// T appears in no parameter, so it cannot be deduced and every call must name the class
// explicitly. Both numbers are uint8_t: a value above 255 would wrap, 258 becoming 2.
template <class T>
void Register(uint8_t category, uint8_t message, const char* name) {
    // The registrar registers T in its constructor and lives for the rest of the program.
    static_cast<void>(new BMsgRegistrar<T>(category, message, name));
}

}  // namespace

void ZHMessages::RegisterMessages() {
    Register<BMsgPlayframeSetup>(2, 1, "BMsgPlayframeSetup");
    Register<BMsgPlayframeCreate>(2, 2, "BMsgPlayframeCreate");
    Register<BMsgPlayframeSetPos>(2, 3, "BMsgPlayframeSetPos");
    Register<BMsgPlayframeMoveToPos>(2, 4, "BMsgPlayframeMoveToPos");
    Register<BMsgPlayframeMoveGrpRelative>(2, 5, "BMsgPlayframeMoveGrpRelative");
    Register<BMsgPlayframeClear>(2, 6, "BMsgPlayframeClear");
    Register<BMsgPlayframeDestroyAll>(2, 7, "BMsgPlayframeDestroyAll");
    Register<BMsgZentriCustomEvent>(2, 8, "BMsgZentriCustomEvent");
    Register<BMsgPlayframeListPushPiece>(2, 9, "BMsgPlayframeListPushPiece");
    Register<BMsgPlayframeListPopPiece>(2, 10, "BMsgPlayframeListPopPiece");
    // Message id 11 is not used in this list. The ids are written out rather than counted, so
    // adding or moving a line leaves the other pairs unchanged.
    Register<BMsgPlayframeSetVisible>(2, 12, "BMsgPlayframeSetVisible");
    Register<BMsgWorldPause>(3, 1, "BMsgWorldPause");
    Register<BMsgWorldResume>(3, 2, "BMsgWorldResume");
    Register<BMsgWorldRestart>(3, 3, "BMsgWorldRestart");
    Register<BMsgWorldExit>(3, 4, "BMsgWorldExit");
    Register<BMsgWorldGameOver>(3, 5, "BMsgWorldGameOver");
    Register<BMsgWorldNextLevel>(3, 6, "BMsgWorldNextLevel");
    Register<BMsgWorldEnvironment>(3, 7, "BMsgWorldEnvironment");
    Register<BMsgWorldScoreboardText>(3, 8, "BMsgWorldScoreboardText");
    Register<BMsgWorldGameEnd>(3, 9, "BMsgWorldGameEnd");
    Register<BMsgUserInput>(4, 1, "BMsgUserInput");
    Register<BMsgSound>(5, 1, "BMsgSound");
    // Message ids restart at 1 in each category, so only the pair identifies a class: (6, 1) here
    // and (5, 1) above are different messages.
    Register<BMsgMoodMessage>(6, 1, "BMsgMoodMessage");
    Register<BMsgIntensityMessage>(6, 2, "BMsgIntensityMessage");
    Register<BMsgNetTest>(8, 1, "BMsgNetTest");
    Register<BMsgNetKeepalive>(8, 2, "BMsgNetKeepalive");
    Register<BMsgGoal>(9, 1, "BMsgGoal");
    Register<BMsgRank>(9, 2, "BMsgRank");
    Register<BMsgStartTimer>(9, 3, "BMsgStartTimer");
    Register<BMsgSetTimer>(9, 4, "BMsgSetTimer");
    Register<BMsgEndTimer>(9, 5, "BMsgEndTimer");
    Register<BMsgDebug>(7, 1, "BMsgDebug");
}
