// Rule-engine test support: what one player's playframe would show, rebuilt from the playframe
// messages alone, so a test can hold the screen against the grid. It keeps the block groups with
// their places, turns, minos and visibility, and the next and hold lists; every message that a
// real playframe could not carry out (an unknown group, a group created twice, a pop from an empty
// list) is noted as a fault.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "BMsgMessageListener.h"
#include "BUtlSmartPointer.h"
#include "SZynMino.h"

class ShadowPlayframe : public BMsgMessageListener {
public:
    struct Group {
        int x = 0;
        int y = 0;
        int rotation = 0;  // quarter turns clockwise
        uint8_t alpha = 255;
        bool visible = true;
        int environment = 0;
        std::vector<SZynMino> minos;  // offsets from (x, y) in rotation 0
    };

    explicit ShadowPlayframe(uint8_t player);

    // Carries out the playframe messages of its player; every other message is left alone.
    bool Process(const BUtlSmartPointer<BMsgMessage>& msg) override;

    const std::map<uint32_t, Group>& Groups() const { return m_Groups; }
    bool Has(uint32_t id) const { return m_Groups.count(id) != 0; }
    const Group& Get(uint32_t id) const { return m_Groups.at(id); }
    // Group ids in the next list (0) or the hold list (1), first shown first.
    const std::vector<uint32_t>& List(int list) const { return list == 0 ? m_Next : m_Hold; }
    bool NextListVisible() const { return m_NextVisible; }
    bool HoldListVisible() const { return m_HoldVisible; }
    const std::vector<std::string>& Faults() const { return m_Faults; }
    int Columns() const { return m_Columns; }
    int Rows() const { return m_Rows; }

    // The settled blocks (mino types marked as settled) on a board of that size, drawn like the
    // board pictures of the tests: one string per row from the top, '.' empty, '0'-'9' and 'a'-'z'
    // for mino types 0-35, '#' where two blocks cover one cell. Blocks off that board are faults.
    std::vector<std::string> SettledPicture(int columns, int rows);
    // The cells a group covers, turned by its rotation.
    static std::vector<SZynMino> CellsOf(const Group& group);

private:
    void Fault(const std::string& what) { m_Faults.push_back(what); }
    Group* Find(uint32_t id, const char* by);

    uint8_t m_Player;
    std::map<uint32_t, Group> m_Groups;
    std::vector<uint32_t> m_Next;
    std::vector<uint32_t> m_Hold;
    bool m_NextVisible = true;
    bool m_HoldVisible = true;
    int m_Columns = 0;
    int m_Rows = 0;
    std::vector<std::string> m_Faults;
};

BUtlSmartPointer<ShadowPlayframe> MakeShadow(uint8_t player);
BUtlSmartPointer<BMsgMessageListener> AsListener(const BUtlSmartPointer<ShadowPlayframe>& shadow);
