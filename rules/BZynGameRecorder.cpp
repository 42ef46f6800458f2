/*
 * Collects input changes in a fixed array and, on stopping, prints them as table source. Stopping
 * happens on request, when the array fills, when a new recording starts or on destruction; the
 * records stay readable until the next start.
 */
#include "BZynGameRecorder.h"

#include <cstdio>

#include "orvDebug.h"

char g_str256[256];

namespace {

// The table names of the environments with a demo, in environment order.
const char* const kTableItemLines[] = {
    "const int forestDataItems = %d;\n", "const int mountainDataItems = %d;\n", "const int waterDataItems = %d;\n",
    "const int fireDataItems = %d;\n",   "const int skyDataItems = %d;\n",      "const int iceDataItems = %d;\n",
};

}  // namespace

BZynGameRecorder::~BZynGameRecorder() {
    if (m_Recording) StopRecording();
}

void BZynGameRecorder::StartRecording(EZentriEnvironment environment) {
    // Printing reads the count and environment, so it must come before both are overwritten.
    if (m_Recording) StopRecording();
    m_Recording = true;
    m_RecordCount = 0;
    m_Environment = environment;
}

bool BZynGameRecorder::AddRecord(uint32_t frames, uint32_t pressed, uint32_t held) {
    if (!m_Recording || m_RecordCount >= MAX_RECORDS) return false;
    SZynDemoRecord& record = m_Records[m_RecordCount++];
    record.frames = static_cast<uint16_t>(frames > 0xFFFFu ? 0xFFFFu : frames);
    record.pressed = pressed;
    record.held = held;
    // The record that fills the array is still accepted: number 2000 prints everything, ends the
    // recording and returns true.
    if (m_RecordCount == MAX_RECORDS) StopRecording();
    return true;
}

void BZynGameRecorder::StopRecording() {
    if (!m_Recording) return;
    for (int i = 0; i < m_RecordCount; ++i) {
        const SZynDemoRecord& record = m_Records[i];
        // The input words are printed as the signed numbers of the table's source text.
        std::snprintf(g_str256, sizeof g_str256, "    {%i,%i,%i},\n", static_cast<int>(record.frames),
                      static_cast<int>(record.pressed), static_cast<int>(record.held));
        rDebugString_Implementation(g_str256);
    }
    // The environment indexes kTableItemLines, so values outside this range print their rows but
    // no count line.
    if (m_Environment >= ENVIRONMENT_ZENTRI && m_Environment <= ENVIRONMENT_FUSION) {
        std::snprintf(g_str256, sizeof g_str256, kTableItemLines[m_Environment], m_RecordCount);
        rDebugString_Implementation(g_str256);
    }
    m_Recording = false;
}
