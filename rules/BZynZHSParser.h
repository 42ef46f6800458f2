// The rule-script loader: reads all 14 rule scripts of the disc into memory once, at start-up, and
// parses the script of an environment for the player whose front is being set up. It owns the
// scripts' text and feeds the scanner from it; nothing is read from the disc when a game starts.
#pragma once
#include <cstdint>

#include "EZentriEnvironment.h"
#include "QELexer.h"
#include "guSingleton.h"

class BZynZHSParser : public guSingleton<BZynZHSParser>, private QEInput {
public:
    static constexpr int SCRIPT_COUNT = 7;  // scripts of each list
    static constexpr const char* SCRIPT_DIRECTORY = "scripts/";
    // The scripts of the one-player games and of the multi-player games, by table index.
    static const char* const s_FirstList[SCRIPT_COUNT];
    static const char* const s_AlternateList[SCRIPT_COUNT];

    BZynZHSParser() = default;
    ~BZynZHSParser() override;

    // Loads, for table index 0 to 6 in turn, the first-list script and then the alternate-list one
    // through the engine's file opener. A script that is missing, empty or cannot be read whole
    // keeps no text (null, size 0) and so never parses.
    void Initialize() override;

    // Table index of an environment's script; -1 above 6.
    static int GetTableIndex(int environment);
    // The loaded text of a script (null when it did not load) and its size.
    const char* GetScript(int tableIndex, bool alternate) const;
    uint32_t GetScriptSize(int tableIndex, bool alternate) const;

    // Parses the script of an environment for the manager named by qeMgr: while it parses, the
    // well is made for that manager's player, handed over with SetWell, and the movement and
    // rotation delays are set. False above environment 6, for a script that did not load (both
    // with no report) and for one that does not parse (with the soft error "Unable to parse ZHS
    // file!").
    bool ParseZHS(EZentriEnvironment environment, bool alternate);

    // Makes the script of an environment the one being parsed: start and end set, the read
    // position at its first byte and the line number at 1. False (with no report) above
    // environment 6 or when the script did not load.
    bool SelectScript(int environment, bool alternate);

    // The scanner's input routine: clears the max bytes of destination, then copies the next at
    // most max bytes of the script being parsed and returns their count (0 once it is used up).
    int GetInputFromFileBuffer(char* destination, int max);
    void IncrementLineNumber() { ++m_LineNumber; }
    int GetLineNumber() const { return m_LineNumber; }
    // The parser's report routine; records nothing.
    void ParseError(const char* message, const char* tokenText);

private:
    int Read(char* destination, int max) override { return GetInputFromFileBuffer(destination, max); }
    static void LoadScript(const char* name, char** buffer, uint32_t* size);

    char* m_FirstBuffers[SCRIPT_COUNT] = {};
    char* m_AlternateBuffers[SCRIPT_COUNT] = {};
    const char* m_ScriptStart = nullptr;
    const char* m_ReadPosition = nullptr;
    const char* m_ScriptEnd = nullptr;
    uint32_t m_FirstSizes[SCRIPT_COUNT] = {};
    uint32_t m_AlternateSizes[SCRIPT_COUNT] = {};
    int m_LineNumber = 1;
};
