// Parse-time values of rule scripts.
#include "BZynParseTimeValues.h"

#include "BWldOnePlayerGameWorld.h"
#include "BWldWorldManager.h"
#include "ZHPlayerInfo.h"

namespace {

int CurrentWorldID() {
    BWldWorldManager* worlds = BWldWorldManager::GetInstance();
    // With no world manager the id falls back to WORLD_NONE, so a script can still be parsed.
    return worlds ? worlds->GetCurrentWorldID() : BWldWorldManager::WORLD_NONE;
}

}  // namespace

float BZynParseTimeGameMode() { return float(CurrentWorldID()); }

float BZynParseTimeWorldColonized() {
    if (CurrentWorldID() != BWldWorldManager::WORLD_ONE_PLAYER) return 0.0f;
    ZHPlayerInfo* player = ZHPlayerInfo::GetInstance();
    // The conditional applies to the whole && test, so a missing player gives 0 as well.
    return player && player->IsWorldColonized(BWldOnePlayerGameWorld::GetEnvironment()) ? 1.0f : 0.0f;
}
