// Recorder of demo input: holds up to 2000 records of one game and, when the recording stops,
// prints them as the source text of a demo table, one braced row per record and then the
// constant that gives the table's length. Each player's front owns one.
#pragma once
#include <cstdint>

#include "EZentriEnvironment.h"
#include "SZynDemoRecord.h"

// The program's shared line buffer for formatted diagnostic text; each use replaces the last line.
extern char g_str256[256];

class BZynGameRecorder {
public:
    static constexpr int MAX_RECORDS = 2000;

    BZynGameRecorder() = default;
    // Stops (and so prints) a recording still under way.
    virtual ~BZynGameRecorder();
    BZynGameRecorder(const BZynGameRecorder&) = delete;
    BZynGameRecorder& operator=(const BZynGameRecorder&) = delete;

    // Starts a new recording for an environment, dropping any records held (a recording under way
    // is stopped first, which prints it).
    void StartRecording(EZentriEnvironment environment);
    // Appends one input change that came `frames` updates after the previous one (saturated at
    // 65535). Nothing when no recording is under way. The record that fills the recorder stops the
    // recording. False when the record was not taken.
    bool AddRecord(uint32_t frames, uint32_t pressed, uint32_t held);
    // When a recording is under way: prints every record as "    {frames,pressed,held}," and, for
    // environments 0 to 5, the line "const int <table>Items = <count>;", each line through the
    // debug-text hook, then ends the recording. Otherwise nothing.
    void StopRecording();

    bool IsRecording() const { return m_Recording; }
    int GetRecordCount() const { return m_RecordCount; }
    const SZynDemoRecord* GetRecords() const { return m_Records; }
    EZentriEnvironment GetEnvironment() const { return m_Environment; }

private:
    bool m_Recording = false;
    SZynDemoRecord m_Records[MAX_RECORDS] = {};
    int m_RecordCount = 0;
    EZentriEnvironment m_Environment = ENVIRONMENT_NONE;
};
