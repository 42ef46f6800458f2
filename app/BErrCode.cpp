/*
 * Turns an error code into a text by a linear search through a constant table. GetDesc tries the
 * table with the masked code, then GetDirectX_ErrorDesc with the full one, and ends at a fixed
 * text, so it never returns null and its result can go straight to a printf-style formatter.
 */
#include "BErrCode.h"

namespace {

struct CodeText {
    uint32_t code;
    const char* text;
};

// No text has more than one %s, so one string argument is enough for any row. The order of the
// rows does not matter, as no code appears twice.
constexpr CodeText kCodeTexts[] = {
    {0x00000000, "No Error"},
    {0x30000001, "User Defined Error"},
    {0x30000002, "Unknown Error"},
    {0x30010001, "Write buffer broken"},
    {0x30010002, "Read buffer broken"},
    {0x30010003, "Invalid Offset"},
    {0x30010004, "File already open"},
    {0x30010005, "File not open"},
    {0x30010006, "Memory Error"},
    {0x30010007, "Invalid Boid"},
    {0x30010010, "File %s not found"},
    {0x30010011, "File %s already exists"},
    {0x30010012, "Path %s not found"},
    {0x30010013, "Unable to write to file %s"},
    {0x30010014, "Unable to read from file %s"},
    {0x30010015, "File not found in BAD"},
    {0x30010016, "BAD file is read-only"},
    {0x30010017, "Delete failed"},
    {0x30010018, "Past EOF"},
    {0x30010019, "Invalid format"},
    {0x3001001A, "Unsupported version"},
    {0x3001001B, "Not enough space"},
    {0x3001001C, "Invalid Device"},
    {0x3001001D, "Device %s is read only"},
    {0x3001001E, "Unable to mount device %s"},
    {0x30020001, "Out of memory"},
    {0x30020002, "Unregistered message"},
    {0x30030001, "No valid NiNodes found in .NIF file '%s'"},
    {0x30030002, "Unable to create texture"},
    {0x30040001, "NDL Err: Unable to load .NIF : '%s'"},
    {0x30040002, "NDL Err: Unable to find node : '%s'"},
    {0x30040003, "NDL Err: Invalid node"},
    {0x30050001, "Unable to find string %s in dictionary"},
    {0x30070001, "Illegal Block index"},
    {0x30070002, "Illegal syntax in note track data '%s'"},
    {0x30070003, "Note track data '%s' out of sequence"},
};

}  // namespace

const char* BErrCode::GetDesc() const {
    // Drops bits 20 to 27, 30 and 31: 0xB0010010 is looked up as 0x30010010 and gives "File %s not
    // found".
    const uint32_t key = m_Code & 0x300FFFFF;
    for (const CodeText& entry : kCodeTexts)
        if (entry.code == key) return entry.text;
    if (const char* text = GetDirectX_ErrorDesc(m_Code)) return text;
    return "Unrecognized error value.";
}

const char* BErrCode::GetDirectX_ErrorDesc(unsigned int) { return nullptr; }
