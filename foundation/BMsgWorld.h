// The world and game-flow messages (category 3): a game lost or won, a level completed, the end
// of a game, and the flow commands that nothing in the game sends yet.
#pragma once
#include <cstdint>

#include "BMsgMessage.h"
#include "BMsgPool.h"
#include "BUtlSignature.h"
#include "BUtlString.h"
#include "EZentriEnvironment.h"

// A world message without fields: base Clear, then flag 1 (none for game end); header only on
// the wire; a fixed text.
#define BMSG_WORLD_COMMAND(T, TEXT)                                            \
    class T : public BMsgMessage {                                             \
        BMSG_POOLED_MESSAGE(T, 8)                                              \
        T() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}                 \
        void Clear() override {                                                \
            BMsgMessage::Clear();                                              \
            SetReplicationFlag(REP_REPLICATE);                                 \
        }                                                                      \
        BUtlString ToHumanString() const override { return BUtlString(TEXT); } \
    };

BMSG_WORLD_COMMAND(BMsgWorldPause, "World Pause")
BMSG_WORLD_COMMAND(BMsgWorldResume, "World Resume")
BMSG_WORLD_COMMAND(BMsgWorldRestart, "World Restart")
BMSG_WORLD_COMMAND(BMsgWorldExit, "World Exit")
BMSG_WORLD_COMMAND(BMsgWorldNextLevel, "Level Up")
#undef BMSG_WORLD_COMMAND

// The game is over: won or lost.
class BMsgWorldGameOver : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgWorldGameOver, 8)
    BMsgWorldGameOver() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    void Clear() override;
    // Body: win as one bool.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;
    // "Game Over (WIN)" or "Game Over (LOSE)".
    BUtlString ToHumanString() const override;

    bool win = false;
};

// Switches the world's environment. Only the environment and the signature travel.
class BMsgWorldEnvironment : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgWorldEnvironment, 8)
    BMsgWorldEnvironment() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    // Environment 7 (none), name empty, signature zeros, flag 1.
    void Clear() override;
    // Body: the environment as one signed byte, then the signature's four bytes.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;
    BUtlString ToHumanString() const override { return BUtlString("Environment"); }

    int32_t environment = ENVIRONMENT_NONE;
    BUtlString name;
    BUtlSignature signature;
};

// A text for the scoreboard. Its Clear empties the text only.
class BMsgWorldScoreboardText : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgWorldScoreboardText, 32)
    BMsgWorldScoreboardText() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    void Clear() override { text.Clear(); }
    // "Scoreboard Text: " and the text.
    BUtlString ToHumanString() const override;

    BUtlString text;
};

// The world's game has ended.
class BMsgWorldGameEnd : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgWorldGameEnd, 8)
    BMsgWorldGameEnd() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    BUtlString ToHumanString() const override { return BUtlString("Game End"); }
};
