// The seeded bot games whose digests are golden, shared by the headless game's tests and its
// benchmark (which times these games and checks that they still end on these digests): every
// script with one player, and every multi-player script with four in a race and in a knock-out,
// each played for kBotGameSteps steps from its start, a game that ends starting the next.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "headless_game.h"
#include "headless_options.h"

namespace bot_games {

constexpr uint64_t kBotGameSteps = 10000;

struct BotGame {
    const char* variant;
    int players;
    bool knockOut;
    uint64_t digest;  // of the game after kBotGameSteps steps
};

inline const BotGame kBotGames[] = {
#include "bot_digests.inc"
};

// A name for the game: variant, players and mode ("msquare_x4_ko").
inline std::string Name(const BotGame& game) {
    return std::string(game.variant) + "_x" + std::to_string(game.players) +
           (game.players > 1 ? (game.knockOut ? "_ko" : "_race") : "");
}

// The game's options: bots of seed 11 dealt from seed 3, games started again as they end, the
// steps left to the caller.
inline zvplay::Options Options(const BotGame& game, const char* disc) {
    zvplay::Options options;
    std::string error;
    const char* argv[] = {"zvplay", game.variant};
    zvplay::ParseOptions(2, argv, &options, &error);
    options.players = game.players;
    options.knockOut = game.knockOut;
    options.input = zvplay::InputKind::Bot;
    options.botSeed = 11;
    options.seed = 3;
    options.restart = true;
    options.maxSteps = ~0ull >> 1;
    options.disc = disc;
    return options;
}

// Frames until the game has made `steps` steps in all, a game that ends starting the next.
inline void PlayTo(zvplay::HeadlessGame& game, uint64_t steps) {
    while (game.GetSteps() < steps) {
        if (game.IsOver()) game.Restart();
        game.RunFrame();
    }
}

// Every player's input at every step, recorded from a game's bots (Record) and played back in
// place of them (Replay), through the game's input hook.
class InputTape : public zvplay::InputHook {
public:
    bool Input(int, bool due, uint32_t* pressed, uint32_t* held) override {
        if (!m_Replay) {
            m_Entries.push_back({due, *pressed, *held});
            return due;
        }
        if (m_Next >= m_Entries.size()) return false;
        const Entry& entry = m_Entries[m_Next++];
        *pressed = entry.pressed;
        *held = entry.held;
        return entry.due;
    }
    void Record() {
        m_Replay = false;
        m_Entries.clear();
    }
    void Replay() {
        m_Replay = true;
        m_Next = 0;
    }
    size_t GetSize() const { return m_Entries.size(); }

private:
    struct Entry {
        bool due;
        uint32_t pressed, held;
    };
    std::vector<Entry> m_Entries;
    bool m_Replay = false;
    size_t m_Next = 0;
};

}  // namespace bot_games
