// Fuzz target: arbitrary bytes as a world's rank-up name list, read by the sound manager with the
// file's size and with shorter sizes, each from a buffer of exactly that size (so that a read
// past it is caught).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BAppGame.h"
#include "BSndManager.h"
#include "orvDebug.h"

BAppGame* BAppGame::GetInstance() {
    static BAppGame game;
    return &game;
}
BFlwGameFlow* BAppGame::GetGameFlow() { return nullptr; }

namespace {

void Quiet(const char*) {}

void Check(BSndManager* manager, const uint8_t* data, int size) {
    std::vector<char> bytes(data, data + (size > 0 ? size : 0));
    manager->ProcessFile(size > 0 ? bytes.data() : nullptr, size);
    // Each name is made of the list's bytes, without its line ends.
    size_t total = 0;
    for (int slot = 0; slot < BSndManager::RANKUP_NAMES; ++slot) {
        const BUtlString& name = manager->GetRankUpName(slot);
        if (std::memchr(name.GetChars(), '\r', static_cast<size_t>(name.GetLength()))) std::abort();
        total += static_cast<size_t>(name.GetLength());
    }
    if (total > static_cast<size_t>(size > 0 ? size : 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static BSndManager* manager = [] {
        g_pDebugHandler = Quiet;
        return BSndManager::GetInstance();
    }();
    if (!manager || size > (1u << 16)) return 0;
    const int n = static_cast<int>(size);
    Check(manager, data, n);
    Check(manager, data, n / 2);
    Check(manager, data, n > 0 ? n - 1 : 0);
    Check(manager, data, 0);
    Check(manager, data, -n);
    return 0;
}
