#include "tLoadManager.h"

#include "tPlatform.h"

void tLoadManager::LoadThreadIdle() {
    if (tPlatform* platform = tPlatform::GetPlatform()) platform->CycleTasks();
}
