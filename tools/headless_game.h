// A game without a screen: the rule engine's fronts for 1-4 players over the sample disc, driven
// frame by frame at a fixed simulated frame time, with the input of an attract demo, a file of
// input rows or seeded bots. Stands in for the worlds: it starts games and levels as they do,
// relays "Send" events to the other players and ends games by the rules of the game mode. Prints
// the wells as text and reduces a game to one digest (grids, properties, piece queues and the
// trace of every message).
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "BUtlSmartPointer.h"
#include "BZynGameRecorder.h"
#include "headless_input.h"
#include "headless_options.h"
#include "headless_trace.h"

class BZynQEManager;
class BZynWell;

namespace zvplay {

class WorldStandIn;

// One game at a time in a process: the games share the message handler and the shell state.
class HeadlessGame {
public:
    static constexpr int MAX_PLAYERS = 4;

    HeadlessGame();
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Starts the services once per process (messages, file system, disc, the loader, which reads
    // every script), then sets up the players' fronts from the variant's script and starts their
    // game. False with a message naming the path when the input file cannot be read, the disc
    // folder is missing, the variant's script is missing or unreadable, or it does not parse (then
    // with the parser's line, token and what it expected).
    bool Start(const Options& options, std::string* error);
    // One simulated frame: the messages sent since the last frame are delivered, then the fronts
    // step at most four times for at most 22 ms each, input arriving at the step it is due.
    void RunFrame();
    // Starts the next game of every player, as a restart after a game that ended does: dealt from
    // the game's seed plus the games started before, at level 1, its first level begun.
    void Restart() { StartGame(); }
    // Frames until the steps are used up or the game has ended (and is not restarted).
    void Run(FILE* out);
    // With --wav: stops the sound and closes the WAV file; its audio frames (sample pairs) and
    // the digest of its samples. False with a message when the file cannot be completed.
    bool FinishSound(uint64_t* pairs, uint64_t* digest, std::string* error);

    bool IsOver() const;
    // Player 0's input is still being recorded.
    bool IsRecording() const { return m_Recorder.IsRecording(); }
    uint64_t GetSteps() const { return m_Steps; }
    uint64_t GetFrames() const { return m_Frames; }
    int GetPlayers() const { return m_Players; }
    BZynQEManager* GetFront(int player) const;
    BZynWell* GetWell(int player) const;
    MessageTrace& GetTrace() { return *m_Trace.GetPtr(); }
    // Games started (a restart starts the next one).
    int GetGamesStarted() const { return m_GamesStarted; }
    // The winner of the last game that ended (-1: none, or not ended).
    int GetWinner() const;
    // Custom events the world passed on to other players.
    uint64_t GetRelayedEvents() const;

    // Digest of the state now: every well's grid, properties 1-80, piece queue, falling and held
    // piece, phase and whether its player has stopped, and the hash of the messages delivered.
    uint64_t Digest() const;
    // The wells one below the other as text, with score, lines, level and goal above each, the
    // falling piece drawn as '@' and the hold and next pieces beside it.
    void Print(FILE* out) const;

private:
    void StartGame();
    void FeedInput(int player);
    // With --wav: the sound manager on the disc, the mix into the file, music as the worlds
    // start it. False with a message when the file cannot be created.
    bool StartSound(std::string* error);
    // The frame's sound: the music's pitch by the highest danger level, the frame's audio mixed
    // on the virtual clock, then the sound update.
    void UpdateSound();

    Options m_Options;
    int m_Players = 0;
    BUtlSmartPointer<BZynQEManager> m_Fronts[MAX_PLAYERS];
    BUtlSmartPointer<MessageTrace> m_Trace;
    BUtlSmartPointer<WorldStandIn> m_World;
    InputRows m_Rows;
    size_t m_RowIndex = 0;
    uint32_t m_RowWait = 0;
    // Held in place: the bots take nothing from the game's heaps.
    std::optional<Bot> m_Bots[MAX_PLAYERS];
    uint64_t m_Steps = 0;
    uint64_t m_Frames = 0;
    uint64_t m_StepLimit = 0;
    FILE* m_Echo = nullptr;
    // Player 0's input as a demo table, when asked for.
    BZynGameRecorder m_Recorder;
    uint32_t m_SinceRecord = 0;
    int m_GamesStarted = 0;
    bool m_Sound = false;
};

// Shell values the rule engine reads while the game runs: the game flow's state (the attract
// demo or play) and the id of the current world (one-player, race or knock-out).
void SetShellState(bool demo, int worldId);

}  // namespace zvplay
