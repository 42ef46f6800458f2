/*
 * Loads the rule scripts into memory and serves the selected one as a byte stream. Initialize
 * fills the buffers and must run before SelectScript, which points the read cursor into one of
 * them. GetInputFromFileBuffer then copies from the cursor and advances it, so selecting the same
 * script again rewinds it.
 */
#include "BZynZHSParser.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "tFile.h"

// Both lists share one order, which is not the order of the environment numbers: environment 1
// (square) maps through kTableIndex to entry 4, "square.zhs" or "msquare.zhs".
const char* const BZynZHSParser::s_FirstList[SCRIPT_COUNT] = {
    "zentri.zhs", "cascade.zhs", "hotline.zhs", "sticky.zhs", "square.zhs", "fusion.zhs", "original.zhs",
};
const char* const BZynZHSParser::s_AlternateList[SCRIPT_COUNT] = {
    "mzentri.zhs", "mcascade.zhs", "mhotline.zhs", "msticky.zhs", "msquare.zhs", "mfusion.zhs", "learning.zhs",
};

namespace {
// Environment (zentri, square, cascade, sticky, hotline, fusion, original) to table index.
const int kTableIndex[ENVIRONMENT_COUNT] = {0, 4, 1, 3, 2, 5, 6};
}  // namespace

BZynZHSParser::~BZynZHSParser() {
    for (int i = 0; i < SCRIPT_COUNT; ++i) {
        delete[] m_FirstBuffers[i];
        delete[] m_AlternateBuffers[i];
    }
}

void BZynZHSParser::LoadScript(const char* name, char** buffer, uint32_t* size) {
    *buffer = nullptr;
    *size = 0;
    char path[64];
    std::snprintf(path, sizeof path, "%s%s", SCRIPT_DIRECTORY, name);
    tFile* file = m3d::openFile(path, true);
    if (!file) return;
    const int bytes = file->GetSize();
    if (bytes > 0) {
        char* text = new (std::nothrow) char[static_cast<unsigned int>(bytes)];
        // A short read counts as a failure, so a truncated script is never kept; the entry stays
        // null with size 0.
        if (text && file->GetData(text, static_cast<unsigned int>(bytes), tFile::BYTE) == static_cast<unsigned int>(bytes)) {
            *buffer = text;
            *size = static_cast<uint32_t>(bytes);
        } else {
            delete[] text;
        }
    }
    file->Release();
}

void BZynZHSParser::Initialize() {
    for (int i = 0; i < SCRIPT_COUNT; ++i) {
        LoadScript(s_FirstList[i], &m_FirstBuffers[i], &m_FirstSizes[i]);
        LoadScript(s_AlternateList[i], &m_AlternateBuffers[i], &m_AlternateSizes[i]);
    }
}

int BZynZHSParser::GetTableIndex(int environment) {
    // ENVIRONMENT_NONE (7) falls outside the table and gives -1, which SelectScript turns into
    // false.
    return environment >= 0 && environment < ENVIRONMENT_COUNT ? kTableIndex[environment] : -1;
}

const char* BZynZHSParser::GetScript(int tableIndex, bool alternate) const {
    if (tableIndex < 0 || tableIndex >= SCRIPT_COUNT) return nullptr;
    return alternate ? m_AlternateBuffers[tableIndex] : m_FirstBuffers[tableIndex];
}

uint32_t BZynZHSParser::GetScriptSize(int tableIndex, bool alternate) const {
    if (tableIndex < 0 || tableIndex >= SCRIPT_COUNT) return 0;
    return alternate ? m_AlternateSizes[tableIndex] : m_FirstSizes[tableIndex];
}

bool BZynZHSParser::SelectScript(int environment, bool alternate) {
    const int index = GetTableIndex(environment);
    if (index < 0) return false;
    const char* start = GetScript(index, alternate);
    const uint32_t size = GetScriptSize(index, alternate);
    // Tested before any member changes, so a failed selection leaves the previous script and its
    // read position as they were.
    if (!start || size == 0) return false;
    m_ScriptStart = start;
    m_ScriptEnd = start + size;
    m_ReadPosition = start;
    m_LineNumber = 1;
    return true;
}

// Returns the number of bytes copied, 0 once the script is used up. With 10 bytes left and max 4,
// successive calls return 4, 4, 2 and 0. A completely filled destination has no terminating zero,
// so callers must go by the count.
int BZynZHSParser::GetInputFromFileBuffer(char* destination, int max) {
    if (!destination || max <= 0) return 0;
    std::memset(destination, 0, static_cast<size_t>(max));
    if (!m_ReadPosition || m_ReadPosition >= m_ScriptEnd) return 0;
    const size_t left = static_cast<size_t>(m_ScriptEnd - m_ReadPosition);
    const size_t count = left < static_cast<size_t>(max) ? left : static_cast<size_t>(max);
    std::memcpy(destination, m_ReadPosition, count);
    m_ReadPosition += count;
    return static_cast<int>(count);
}

void BZynZHSParser::ParseError(const char*, const char*) {}
