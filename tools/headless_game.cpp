/*
 * Plays the falling-block game with no screen or shell, for one or more players, and reports its
 * state as text and as a digest. Start brings up the services, attaches the listeners and builds
 * one front per player; Run then repeats frames until the step limit or the game's end. A frame
 * pumps queued messages, then feeds input to the fronts and updates them step by step. What the
 * fronts report reaches WorldStandIn, which stops players, starts levels and relays attacks. The
 * demo flag and world number are shared by the whole process, so one game should exist at a time,
 * and Start must succeed before Run.
 */
#include "headless_game.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "BAppGame.h"
#include "BErrHandler.h"
#include "BFlwGameFlow.h"
#include "BMsgFactory.h"
#include "BMsgHandler.h"
#include "BMsgPlayframe.h"
#include "BMsgUserInput.h"
#include "BMsgWorld.h"
#include "BSndManager.h"
#include "BWldWorldManager.h"
#include "BZynQEManager.h"
#include "BZynConvert.h"
#include "BZynTetraminoQueue.h"
#include "BZynWell.h"
#include "BZynWellBuilder.h"
#include "BZynZHSParser.h"
#include "QEParser.h"
#include "BZynDemoData.h"
#include "ZHMessages.h"
#include "ZHPlayerInfo.h"
#include "ax_control.h"
#include "dvd_control.h"
#include "orvFileSystem.h"
#include "orvPlatform.h"
#include "os_control.h"

// ---- What the shell and the world manager would answer -------------------------------------------

namespace {
BAppGame g_Game;
BFlwGameFlow g_Flow;
bool g_Demo = false;
int g_WorldId = BWldWorldManager::WORLD_ONE_PLAYER;
}  // namespace

// These are the definitions the linked game code calls, so the program must not link another
// definition of the same members.
BAppGame* BAppGame::GetInstance() { return &g_Game; }
BFlwGameFlow* BAppGame::GetGameFlow() { return &g_Flow; }
// Two states are enough here: the demo flag alone decides which one the game code sees.
BFlwGameFlowState BFlwGameFlow::GetCurrentState() { return g_Demo ? FLOW_STATE_DEMO : FLOW_STATE_GAME; }
int BWldWorldManager::GetCurrentWorldID() { return g_WorldId; }
// There is no world object to hand out; the reactions a world would have come from WorldStandIn.
BWldWorld* BWldWorldManager::GetCurrentWorld() { return nullptr; }
// A headless game has no player profile: no world is colonized.
bool ZHPlayerInfo::IsWorldColonized(EZentriEnvironment) { return false; }

namespace zvplay {

// Start calls this before it builds the fronts, so that what they ask during set-up already gets
// this game's answers. The destructor puts the one-player, non-demo state back for the next game.
void SetShellState(bool demo, int worldId) {
    g_Demo = demo;
    g_WorldId = worldId;
}

// ---- The worlds' part -------------------------------------------------------------------------------

// Ends games and starts levels as the worlds do, and passes attacks on. A lost game stops its
// player (in the attract demo it starts again); a won game ends every player's game. A finished
// level starts the next one, except in a race, where the first player to finish a level wins and
// every other player stops. In a knock-out the last player still playing wins. A custom event sent
// by a player runs as that event on every other player still playing.
class WorldStandIn : public BMsgMessageListener {
public:
    // The game pointer is borrowed, not owned: the game has to outlive this listener's place in
    // the message handler, which its destructor sees to.
    explicit WorldStandIn(HeadlessGame* game) : BMsgMessageListener(BUtlString("HeadlessWorld")), m_Game(game) {}

    // The result is false on every path, whether or not the message caused anything here.
    bool Process(BUtlSmartPointer<BMsgMessage> msg) override {
        BMsgMessage* message = msg.GetPtr();
        if (!message) return false;
        const int player = message->GetPlayerID();
        const int players = m_Game->GetPlayers();
        // The range test protects the index into m_Out. A player already out is ignored, so a
        // second game-over message can't end a game twice or crown another winner.
        if (player < 0 || player >= players || m_Out[player]) return false;
        if (const auto* over = dynamic_cast<BMsgWorldGameOver*>(message)) {
            if (over->win)
                Win(player);
            else
                GameLost(player);
        } else if (dynamic_cast<BMsgWorldNextLevel*>(message)) {
            LevelUp(player);
        } else if (const auto* event = dynamic_cast<BMsgZentriCustomEvent*>(message)) {
            // With a single player there is nobody to receive the attack.
            if (players < 2) return false;
            for (int p = 0; p < players; ++p) {
                // With three players of whom player 1 is out, an event from player 0 reaches
                // player 2 alone.
                if (p == player || m_Out[p]) continue;
                m_Game->GetFront(p)->FireCustomScript(event->name);
                // Counts deliveries, not events: one event that reaches two opponents adds 2.
                ++m_Relayed;
            }
        }
        return false;
    }

    // Has to run before the players start again, since Process ignores anyone still marked out.
    // The relay count is kept, so it covers all games of a run.
    void NewGame() {
        for (bool& out : m_Out) out = false;
        m_Winner = -1;
    }
    bool AllOut() const {
        for (int p = 0; p < m_Game->GetPlayers(); ++p)
            if (!m_Out[p]) return false;
        return true;
    }
    int GetWinner() const { return m_Winner; }
    uint64_t GetRelayed() const { return m_Relayed; }

private:
    void Stop(int player) {
        // Marked before GameOver is called, so a message the front sends in answer is already
        // ignored by Process.
        m_Out[player] = true;
        m_Game->GetFront(player)->GameOver();
    }
    // The winner is stopped along with the rest, which makes AllOut true and lets Run see the end.
    // The winner is therefore told apart by m_Winner, not by still running.
    void Win(int player) {
        m_Winner = player;
        for (int p = 0; p < m_Game->GetPlayers(); ++p)
            if (!m_Out[p]) Stop(p);
    }
    void GameLost(int player) {
        if (m_Game->GetPlayers() == 1) {
            // An attract demo never ends by losing: its game starts again.
            if (g_Demo)
                m_Game->Restart();
            else
                Stop(player);
            return;
        }
        Stop(player);
        // In the race a loss crowns nobody: the others play on until one finishes a level or all
        // are out.
        if (g_WorldId != BWldWorldManager::WORLD_MULTI_PLAYER_2) return;
        int left = -1, count = 0;
        for (int p = 0; p < m_Game->GetPlayers(); ++p)
            if (!m_Out[p]) left = p, ++count;
        // With three players, the first loss leaves a count of 2 and play goes on; the second
        // leaves 1, and left holds the survivor's index. The survivor is stopped through Win, not
        // GameLost, so this doesn't recurse.
        if (count == 1) Win(left);
    }
    void LevelUp(int player) {
        if (m_Game->GetPlayers() > 1 && g_WorldId == BWldWorldManager::WORLD_MULTI_PLAYER)
            Win(player);
        else
            m_Game->GetFront(player)->StartNewLevel();
    }

    HeadlessGame* m_Game;
    // Indexed by player number; Start limits the players to MAX_PLAYERS, so the array is large
    // enough.
    bool m_Out[HeadlessGame::MAX_PLAYERS] = {};
    int m_Winner = -1;
    uint64_t m_Relayed = 0;
};

// ---- The game -----------------------------------------------------------------------------------

namespace {

// Start-up of what a headless game needs, once per process: the message classes, the memory
// front (started by the first game allocation), the file system with the disc, and the loader,
// which reads every rule script.
void StartServices(const std::string& disc) {
    static bool started = false;
    // Later games in the process return here, so the disc root and the scripts of the first
    // successful call stay in use.
    if (started) return;
    started = true;
    // The root has to be set before the loader at the end of this function is created, because the
    // loader reads its scripts from there. An empty name leaves the root as it is.
    if (!disc.empty()) hostDvdControlSetRoot(disc.c_str());
    BErrHandler::GetInstance();
    ZHMessages::RegisterMessages();
    BMsgHandler::GetInstance();
    orvFileInitialize(100, 38, 2);
    BZynZHSParser::GetInstance();
}

// The path of the variant's rule script on the disc folder in use.
std::string ScriptPath(const Options& options) {
    const int index = BZynZHSParser::GetTableIndex(options.environment);
    const char* name = options.alternate ? BZynZHSParser::s_AlternateList[index] : BZynZHSParser::s_FirstList[index];
    return std::string(hostDvdControlRoot()) + "/" + BZynZHSParser::SCRIPT_DIRECTORY + name;
}

// The loader read the variant's script at start-up; without its text no game can be set up.
bool CheckScript(const Options& options, std::string* error) {
    const BZynZHSParser* loader = BZynZHSParser::GetInstance();
    const int index = BZynZHSParser::GetTableIndex(options.environment);
    if (loader && loader->GetScript(index, options.alternate)) return true;
    const std::string path = ScriptPath(options);
    // The error-code form of exists doesn't throw; a path that can't be examined counts as not
    // found.
    std::error_code missing;
    *error = (std::filesystem::exists(path, missing) ? "rule script empty or unreadable: " : "rule script not found: ") + path;
    return false;
}

// Where and why the variant's script does not parse, from the parser's diagnostic record: the
// loader keeps none, so the script is parsed once more for the front.
std::string ParseFailure(BZynQEManager& front, const Options& options) {
    const BZynZHSParser* loader = BZynZHSParser::GetInstance();
    const int index = BZynZHSParser::GetTableIndex(options.environment);
    const std::string path = ScriptPath(options);
    QEParser parser;
    BZynWellBuilder builder(front);
    if (parser.Parse(loader->GetScript(index, options.alternate), loader->GetScriptSize(index, options.alternate),
                     builder, path.c_str())) {
        // A second parse that succeeds leaves no diagnostic to quote, so the front's well is
        // cleared and the message names just the path.
        front.SetWell(nullptr);
        return "rule script does not parse: " + path;
    }
    const SQEDiagnostic& diagnostic = parser.GetDiagnostic();
    std::string text = path + ":" + std::to_string(diagnostic.line) + ": " + diagnostic.message + " at '" +
                       diagnostic.token + "'";
    if (diagnostic.expected) text += std::string(", expected '") + diagnostic.expected + "'";
    return text;
}

}  // namespace

HeadlessGame::HeadlessGame() = default;

HeadlessGame::~HeadlessGame() {
    // The sound is shut down before the wave file is closed. After FinishSound m_Sound is false,
    // and this part is skipped.
    if (m_Sound) {
        m_Sound = false;
        if (BSndManager::sInstance) BSndManager::sInstance->Terminate();
        hostAxControlCloseWav();
    }
    // The handler belongs to the process and outlives this game, while the world listener holds a
    // plain pointer back to it. The listeners must therefore leave before the members are
    // destroyed. Start may have failed partway, so each pointer is tested first.
    BMsgHandler* handler = BMsgHandler::sInstance;
    if (handler) {
        // Messages still queued are dropped with the tree's listeners.
        for (int p = 0; p < m_Players; ++p)
            if (m_Fronts[p].GetPtr()) handler->RemoveListener(BUtlSmartPointerCast<BMsgMessageListener>(m_Fronts[p]));
        if (m_World.GetPtr()) handler->RemoveListener(BUtlSmartPointerCast<BMsgMessageListener>(m_World));
        if (m_Trace.GetPtr()) handler->RemoveListener(BUtlSmartPointerCast<BMsgMessageListener>(m_Trace));
        handler->Pump();
    }
    SetShellState(false, BWldWorldManager::WORLD_ONE_PLAYER);
}

// Null for a player outside the game, which GetWell passes on as a null well.
BZynQEManager* HeadlessGame::GetFront(int player) const {
    return player >= 0 && player < m_Players ? m_Fronts[player].GetPtr() : nullptr;
}

BZynWell* HeadlessGame::GetWell(int player) const {
    BZynQEManager* front = GetFront(player);
    return front ? front->GetWell() : nullptr;
}

// The result is -1 both before Start has made the world listener and while nobody has won.
int HeadlessGame::GetWinner() const { return m_World.GetPtr() ? m_World->GetWinner() : -1; }
uint64_t HeadlessGame::GetRelayedEvents() const { return m_World.GetPtr() ? m_World->GetRelayed() : 0; }
bool HeadlessGame::IsOver() const { return m_World.GetPtr() && m_World->AllOut(); }

// On failure the result is false and *error holds the reason, so error must not be null. Whatever
// was built up to then stays in the members and is released by the destructor.
bool HeadlessGame::Start(const Options& options, std::string* error) {
    m_Options = options;
    // A count of 0 or less becomes 1, and one above the maximum becomes MAX_PLAYERS. Later loops
    // and array indexes rely on this range.
    m_Players = options.players < 1 ? 1 : options.players > MAX_PLAYERS ? MAX_PLAYERS : options.players;
    if (options.input == InputKind::File && !ReadInputFile(options.inputFile.c_str(), &m_Rows, error)) return false;
    const std::string disc = options.disc.empty() ? hostDvdControlDefaultRoot() : options.disc;
    std::error_code missing;
    // Checked before StartServices, which does its work once per process: a wrong folder here
    // leaves a later Start free to name another. The comma stores the message first and then
    // returns false.
    if (!std::filesystem::is_directory(disc, missing)) return *error = "disc folder not found: " + disc, false;
    StartServices(options.disc);
    if (!CheckScript(options, error)) return false;

    const bool demo = options.input == InputKind::Demo;
    int world = BWldWorldManager::WORLD_ONE_PLAYER;
    if (m_Players > 1) world = options.knockOut ? BWldWorldManager::WORLD_MULTI_PLAYER_2 : BWldWorldManager::WORLD_MULTI_PLAYER;
    SetShellState(demo, world);

    BMsgHandler* handler = BMsgHandler::GetInstance();
    if (!handler) return *error = "no message handler", false;
    m_Trace = BUtlSmartPointer<MessageTrace>(new MessageTrace);
    m_World = BUtlSmartPointer<WorldStandIn>(new WorldStandIn(this));
    handler->AttachListener(BUtlSmartPointerCast<BMsgMessageListener>(m_Trace));
    handler->AttachListener(BUtlSmartPointerCast<BMsgMessageListener>(m_World));
    if (options.trace) m_Trace->SetEcho(stdout);

    for (int p = 0; p < m_Players; ++p) {
        m_Fronts[p] = BUtlSmartPointer<BZynQEManager>(new BZynQEManager(static_cast<uint8_t>(p)));
        if (!m_Fronts[p].GetPtr()) return *error = "out of memory", false;
        // The script's text is known to be present by now, so a failure here is explained by
        // parsing it again.
        if (!m_Fronts[p]->Initialize(options.environment, options.alternate, 1)) {
            *error = ParseFailure(*m_Fronts[p].GetPtr(), options);
            return false;
        }
        handler->AttachListener(BUtlSmartPointerCast<BMsgMessageListener>(m_Fronts[p]));
        if (options.input == InputKind::Bot) m_Bots[p].emplace(options.botSeed, static_cast<uint32_t>(p));
    }

    // A limit of 0 asks for a default: 10000 steps, or the length of the demo table or input file
    // plus a tail.
    m_StepLimit = options.maxSteps;
    if (m_StepLimit == 0) {
        m_StepLimit = 10000;
        if (demo) {
            // The demo's length: every record's wait and the record itself, then ten seconds more.
            int count = 0;
            const SZynDemoRecord* table = BZynGetDemoTable(options.environment, &count);
            uint64_t steps = 0;
            // A record waits its count of steps and takes one more to be delivered, so waits of 5
            // and 0 add 6 + 1 = 7 steps.
            for (int i = 0; i < count; ++i) steps += table[i].frames + 1u;
            m_StepLimit = steps + 10000 / kMaxStepMs;
        } else if (options.input == InputKind::File) {
            uint64_t steps = 0;
            for (const SZynDemoRecord& row : m_Rows) steps += row.frames + 1u;
            m_StepLimit = steps + 10000 / kMaxStepMs;
        }
    }
    if (options.record > 0) m_Recorder.StartRecording(options.environment);
    // Has to come before StartGame, which starts the music if sound is on.
    if (!options.wav.empty() && !StartSound(error)) return false;
    StartGame();
    return true;
}

bool HeadlessGame::StartSound(std::string* error) {
    // The sound runs on the virtual clock: each simulated frame mixes its own length of audio.
    hostOsControlSetVirtualTime(true);
    hostOsControlSetTicksPerRead(0);
    orvPlatformInitialize();
    BSndManager* sound = BSndManager::GetInstance();
    if (!sound) return *error = "no sound manager", false;
    sound->InitSoundFiles();
    // Set before the wave file is opened, so that the destructor still shuts the sound down if
    // opening fails.
    m_Sound = true;
    if (!hostAxControlOpenWav(m_Options.wav.c_str())) return *error = "cannot write " + m_Options.wav, false;
    // The music as the worlds set it up for a player whose stored choice is 0: any of the twelve
    // tracks, picked by the standard generator, seeded here with the game's seed.
    std::srand(m_Options.seed);
    sound->SetBGMIndexRange(1, 12);
    sound->SetBGMIndex(0);
    return true;
}

void HeadlessGame::UpdateSound() {
    BSndManager* sound = BSndManager::sInstance;
    if (!sound) return;
    // The players share one music track, so its pitch follows the well in the greatest danger.
    int danger = 0;
    for (int p = 0; p < m_Players; ++p)
        if (const BZynWell* well = GetWell(p)) danger = std::max(danger, static_cast<int>(well->GetWellGrid().GetDangerLevel()));
    sound->SetBGMPitch(danger);
    // The division comes first and gives whole ticks per millisecond: at 40000 ticks a second, a
    // 16 ms frame advances 40 * 16 = 640 ticks. The clock moves before deliveries and the update,
    // so both see the time at the frame's end.
    hostOsControlAdvanceTime(HOST_OS_TIMER_CLOCK / 1000 * m_Options.frameMs);
    hostOsControlDeliver();
    sound->Update(m_Options.frameMs);
}

// Ends the sound, then counts and hashes what was written. Without sound, or on a second call, it
// succeeds with 0 pairs and the starting hash.
bool HeadlessGame::FinishSound(uint64_t* pairs, uint64_t* digest, std::string* error) {
    *pairs = 0;
    *digest = kHashStart;
    if (!m_Sound) return true;
    m_Sound = false;
    if (BSndManager::sInstance) BSndManager::sInstance->Terminate();
    // The file must be closed before it is read back, so that its contents are complete.
    if (!hostAxControlCloseWav()) return *error = "cannot write " + m_Options.wav, false;
    // The digest of the samples the file holds, read back.
    FILE* in = std::fopen(m_Options.wav.c_str(), "rb");
    if (!in) return *error = "cannot read " + m_Options.wav, false;
    zvtool::HostVector<unsigned char> bytes;
    unsigned char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) bytes.insert(bytes.end(), block, block + n);
    std::fclose(in);
    // The RIFF chunks up to "data".
    size_t at = 12;
    while (at + 8 <= bytes.size() && std::memcmp(&bytes[at], "data", 4) != 0)
        at += 8 + (bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | static_cast<size_t>(bytes[at + 7]) << 24);
    // The search also stops when fewer than 8 bytes are left, which means that no data chunk was
    // found.
    if (at + 8 > bytes.size()) return *error = "no sound data in " + m_Options.wav, false;
    // Past the name and size, the rest of the file counts as samples at four bytes a pair: 400
    // bytes from here are 100 pairs.
    at += 8;
    *pairs = (bytes.size() - at) / 4;
    *digest = HashBytes(kHashStart, bytes.data() + at, bytes.size() - at);
    return true;
}

void HeadlessGame::StartGame() {
    // Clears the out marks first, because messages from the new game would otherwise be ignored.
    m_World->NewGame();
    // Each game's music starts from its track's beginning, as a world's start or restart does.
    if (m_Sound) BSndManager::GetInstance()->PlayBGM(false, true);
    for (int p = 0; p < m_Players; ++p) {
        m_Fronts[p]->PauseGame(false);
        // As the worlds start a game: dealt from the game's seed (one for every player), at level 1
        // (a headless player has no rank), then the first level begins.
        m_Fronts[p]->StartNewGame(m_Options.seed + static_cast<uint32_t>(m_GamesStarted));
        m_Fronts[p]->GetWell()->SetLevel(1);
        m_Fronts[p]->StartNewLevel();
    }
    // Raised after the loop, so all players of one game get the same seed while the next game gets
    // one higher: 7, then 8.
    ++m_GamesStarted;
}

// Has to be called once per player and step even if nothing is pressed, because the calls
// themselves count the waits for rows and recording.
void HeadlessGame::FeedInput(int player) {
    uint32_t pressed = 0, held = 0;
    bool due = false;
    if (m_Bots[player]) {
        // Bots place the pieces of their player's well.
        WellView view;
        if (const BZynWell* well = GetWell(player)) {
            // The view borrows pointers into the well, so it is good for this call's step and is
            // built anew each time.
            view.grid = &well->GetWellGrid();
            view.types = &well->GetTetraminoTypes();
            view.active = &well->GetActivePiece();
            view.phase = well->GetPhase();
            view.movementRestartsLock = well->GetMovementRestartsLockPhase();
            view.ended = well->HasGameEnded();
        }
        // Without a well the grid pointer stays null and the bot is given no view.
        due = m_Bots[player]->Step(&pressed, &held, view.grid ? &view : nullptr);
    } else if (player == 0 && m_RowIndex < m_Rows.size()) {
        // Rows arrive as demo records do: after waiting their count of steps.
        if (m_RowWait == m_Rows[m_RowIndex].frames) {
            // With a wait of 2, two calls only count and the third delivers; with 0 the row is
            // delivered at once. StartGame doesn't rewind the rows, so a restarted game continues
            // with those left.
            pressed = m_Rows[m_RowIndex].pressed;
            held = m_Rows[m_RowIndex].held;
            ++m_RowIndex;
            m_RowWait = 0;
            due = true;
        } else {
            ++m_RowWait;
        }
    }
    if (player == 0 && m_Recorder.IsRecording()) {
        if (due) {
            // Stores the steps without input since the last record, the same measure the rows wait
            // by. Inputs at the first and fourth steps give waits of 0 and 2.
            m_Recorder.AddRecord(m_SinceRecord, pressed, held);
            m_SinceRecord = 0;
            if (m_Recorder.GetRecordCount() >= m_Options.record) m_Recorder.StopRecording();
        } else {
            ++m_SinceRecord;
        }
    }
    // No message is sent for a step without input; a held state is not repeated.
    if (!due) return;
    BMsgFactory* factory = BMsgFactory::GetInstance();
    BUtlSmartPointer<BMsgMessage> msg = factory ? factory->CreateMessage(BUtlString("BMsgUserInput")) : BUtlSmartPointer<BMsgMessage>();
    // The cast relies on the factory having made the class named in the request, which
    // StartServices registered. Without a message the input is dropped.
    auto* input = static_cast<BMsgUserInput*>(msg.GetPtr());
    if (!input) return;
    input->SetPlayerID(static_cast<uint8_t>(player));
    input->pressed = pressed;
    input->held = held;
    // Handed directly to the player's front instead of the queue, so the input is in place before
    // RunFrame updates that front for the same step.
    m_Fronts[player]->ProcessMsg(msg, true);
}

void HeadlessGame::RunFrame() {
    // The queue is emptied once per frame, so the world's reaction to a message queued during the
    // steps comes at the start of the next frame.
    BMsgHandler::GetInstance()->Pump();
    uint32_t steps[kStepsPerFrame];
    const int count = SplitFrame(m_Options.frameMs, steps);
    for (int s = 0; s < count; ++s) {
        for (int p = 0; p < m_Players; ++p) {
            // Input goes in before the update, and all players pass through one step before any of
            // them begins the next.
            FeedInput(p);
            m_Fronts[p]->Update(steps[s]);
        }
        ++m_Steps;
        if (m_Options.printEvery && m_Steps % m_Options.printEvery == 0 && m_Echo) Print(m_Echo);
        // The limit can fall inside a frame; the remaining steps are dropped, but the frame still
        // counts and its full length of sound is mixed.
        if (m_Steps >= m_StepLimit) break;
    }
    if (m_Sound) UpdateSound();
    ++m_Frames;
}

void HeadlessGame::Run(FILE* out) {
    m_Echo = out;
    while (m_Steps < m_StepLimit) {
        // Tested between frames, so players who stop during a pump still go through the rest of
        // that frame.
        if (IsOver()) {
            if (!m_Options.restart) break;
            StartGame();
        }
        RunFrame();
    }
    // What the last steps sent reaches the listeners before the end is shown.
    BMsgHandler::GetInstance()->Pump();
}

// The hash depends on the order of the values as well as on the values: adding, removing or moving
// a line changes all digests and makes earlier ones useless for comparison.
uint64_t HeadlessGame::Digest() const {
    uint64_t hash = kHashStart;
    for (int p = 0; p < m_Players; ++p) {
        const BZynWell* well = GetWell(p);
        if (!well) continue;
        const BZynWellGrid& grid = well->GetWellGrid();
        hash = HashValue(hash, grid.GetColumns());
        hash = HashValue(hash, grid.GetRows());
        for (int row = 0; row < grid.GetRows(); ++row)
            for (int column = 0; column < grid.GetColumns(); ++column) {
                const WellSpace* cell = grid.GetSpace(column, row);
                hash = HashValue(hash, cell->minoType);
                hash = HashValue(hash, cell->marked);
            }
        for (int number = EXP_LEVEL; number <= EXP_LAST_WELL_PROPERTY; ++number) {
            const float value = well->GetProperties().GetValue(static_cast<EZynExpType>(number));
            // The float's bits are hashed, not a rounded number, so the smallest difference shows.
            // Copying them with memcpy avoids reading a float through an integer pointer.
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            hash = HashValue(hash, bits);
        }
        // The queue accessor needs a non-const well; the queue is only read here.
        BZynWell* mutableWell = const_cast<BZynWell*>(well);
        const BZynTetraminoQueue& queue = mutableWell->GetTetraminoQueue();
        hash = HashValue(hash, queue.GetCount());
        for (uint32_t i = 0; i < queue.GetCount(); ++i)
            if (const SZynTetramino* piece = queue.GetTetramino(i)) hash = HashValue(hash, piece->pieceType);
        const SZynTetramino& active = well->GetActivePiece();
        hash = HashValue(hash, active.pieceType);
        hash = HashValue(hash, active.position.x);
        hash = HashValue(hash, active.position.y);
        hash = HashValue(hash, static_cast<int32_t>(active.rotation));
        hash = HashValue(hash, static_cast<int32_t>(well->GetPhase()));
        const SZynTetramino& hold = well->GetHoldPiece();
        hash = HashValue(hash, hold.groupId);
        hash = HashValue(hash, hold.pieceType);
        hash = HashValue(hash, m_Fronts[p]->IsStopped());
    }
    // Including the message trace separates two games that reach the same boards by different
    // events.
    hash = HashValue(hash, m_Trace.GetPtr() ? m_Trace->GetHash() : 0);
    hash = HashValue(hash, m_Trace.GetPtr() ? m_Trace->GetCount() : 0);
    return hash;
}

namespace {

// The falling piece's character; mino types print as 0-9 and a-z.
constexpr char kFallingChar = '@';

// A negative type is an empty cell. Type 12 gives 'a' + 12 - 10 = 'c', and types from 36 up share
// '#'.
char CellChar(int minoType) {
    if (minoType < 0) return '.';
    if (minoType < 10) return static_cast<char>('0' + minoType);
    if (minoType < 36) return static_cast<char>('a' + minoType - 10);
    return '#';
}

int Property(const BZynWell* well, EZynExpType number) {
    return ZynFloatToInt(well->GetProperties().GetValue(number));
}

// A piece type in its spawn turn, drawn as lines of mino characters (blank where it has none).
void DrawPiece(const BZynTetraminoTypes& types, uint32_t type, zvtool::HostVector<zvtool::HostString>* lines) {
    BUtlObjectVector<SZynMino> minos;
    types.GetMinoList(type, ROTATION_0, minos);
    // Has to come before the first mino is read for the starting bounds.
    if (minos.Size() == 0) return;
    int left = minos[0].position.x, right = left, bottom = minos[0].position.y, top = bottom;
    for (int i = 1; i < minos.Size(); ++i) {
        left = std::min(left, static_cast<int>(minos[i].position.x));
        right = std::max(right, static_cast<int>(minos[i].position.x));
        bottom = std::min(bottom, static_cast<int>(minos[i].position.y));
        top = std::max(top, static_cast<int>(minos[i].position.y));
    }
    // The picture is just large enough for the piece. Minos at (-1,0), (0,0), (1,0) and (0,1) give
    // left -1, right 1, bottom 0 and top 1, so two lines of three characters.
    zvtool::HostVector<zvtool::HostString> picture(static_cast<size_t>(top - bottom + 1), zvtool::HostString(right - left + 1, ' '));
    for (int i = 0; i < minos.Size(); ++i)
        picture[static_cast<size_t>(top - minos[i].position.y)][static_cast<size_t>(minos[i].position.x - left)] =
            CellChar(minos[i].minoType);
    lines->insert(lines->end(), picture.begin(), picture.end());
}

// What stands beside a well: the hold piece, then the next pieces the player is shown.
zvtool::HostVector<zvtool::HostString> SidePanel(BZynWell* well) {
    zvtool::HostVector<zvtool::HostString> lines;
    const BZynTetraminoTypes& types = well->GetTetraminoTypes();
    const SZynTetramino& hold = well->GetHoldPiece();
    // A group number of 0 marks an empty hold, whatever piece type it carries.
    if (hold.groupId != 0) {
        lines.push_back("hold");
        DrawPiece(types, hold.pieceType, &lines);
    } else {
        lines.push_back("hold -");
    }
    lines.push_back("");
    BZynTetraminoQueue& queue = well->GetTetraminoQueue();
    // The queue may be shorter than the number the player is shown: with 6 to show and 4 queued, 4
    // are drawn.
    const uint32_t shown = std::min(static_cast<uint32_t>(well->GetShownNextCount()), queue.GetCount());
    lines.push_back(shown ? "next" : "next -");
    for (uint32_t i = 0; i < shown; ++i) {
        if (i > 0) lines.push_back("");
        if (const SZynTetramino* piece = queue.GetTetramino(i)) DrawPiece(types, piece->pieceType, &lines);
    }
    return lines;
}

}  // namespace

void HeadlessGame::Print(FILE* out) const {
    std::fprintf(out, "step %" PRIu64 "  frame %" PRIu64 "  game %d\n", m_Steps, m_Frames, m_GamesStarted);
    for (int p = 0; p < m_Players; ++p) {
        BZynWell* well = GetWell(p);
        if (!well) continue;
        const BZynQEManager* front = GetFront(p);
        // A winner is stopped too, so the stopped flag alone can't tell "won" from "over"; the
        // winner's number decides.
        std::fprintf(out, "player %d  score %d  lines %d  level %d  goal %d%s\n", p, Property(well, EXP_SCORE),
                     Property(well, EXP_LINES), Property(well, EXP_LEVEL), Property(well, EXP_GOAL),
                     front->IsStopped() ? (GetWinner() == p ? "  won" : "  over") : "");
        const BZynWellGrid& grid = well->GetWellGrid();
        const int columns = grid.GetColumns(), rows = grid.GetRows();
        zvtool::HostVector<zvtool::HostString> picture(static_cast<size_t>(rows), zvtool::HostString(static_cast<size_t>(columns), '.'));
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                picture[static_cast<size_t>(rows - 1 - row)][static_cast<size_t>(column)] =
                    CellChar(grid.GetSpace(column, row)->minoType);
        // The piece in play is not on the board yet.
        if (well->GetPhase() == PHASE_FALLING || well->GetPhase() == PHASE_LOCK) {
            const SZynTetramino& active = well->GetActivePiece();
            for (int i = 0; i < active.minos.Size(); ++i) {
                const int column = active.position.x + active.minos[i].position.x;
                const int row = active.position.y + active.minos[i].position.y;
                // The piece can reach beyond the board's edges; such minos are left out, as they
                // would index outside the picture.
                if (column >= 0 && column < columns && row >= 0 && row < rows)
                    picture[static_cast<size_t>(rows - 1 - row)][static_cast<size_t>(column)] = kFallingChar;
            }
        }
        // The floor is the picture's last entry, which the loop below recognizes by its position
        // and gives corners instead of walls.
        picture.push_back(zvtool::HostString(static_cast<size_t>(columns), '-'));
        const zvtool::HostVector<zvtool::HostString> side = SidePanel(well);
        const size_t lines = std::max(picture.size(), side.size());
        // Board and side panel are joined line by line up to the longer of the two. Below the
        // floor the board's part is blank, ten columns plus two walls making 12 spaces, so the
        // panel stays aligned.
        for (size_t i = 0; i < lines; ++i) {
            zvtool::HostString line;
            if (i + 1 < picture.size())
                line = "|" + picture[i] + "|";
            else if (i + 1 == picture.size())
                line = "+" + picture[i] + "+";
            else
                line = zvtool::HostString(static_cast<size_t>(columns) + 2, ' ');
            if (i < side.size() && !side[i].empty()) line += "  " + side[i];
            while (!line.empty() && line.back() == ' ') line.pop_back();
            std::fprintf(out, "%s\n", line.c_str());
        }
    }
    // The digest is worked out at the moment of printing, so the outputs of two runs can be
    // compared to find the first printed state where they differ.
    std::fprintf(out, "messages %" PRIu64 "  digest %016" PRIx64 "\n", m_Trace.GetPtr() ? m_Trace->GetCount() : 0,
                 Digest());
}

}  // namespace zvplay
