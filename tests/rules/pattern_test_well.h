// A board for pattern tests: cells drawn as pictures, mino types with tags, named shapes, and a
// record of every match a pattern runs (the cells its mino script visited, in order).
//
// Pictures are one string per row from the top: '.' an empty cell, '0'-'9' mino types 0-9. A
// group picture of the same size gives each mino's block group ('0'-'9', 'a'-'z'); without one
// every mino is in group 1.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "BUtlMap.h"
#include "BUtlString.h"
#include "BZynMinoTypes.h"
#include "BZynPattern.h"
#include "BZynPropertyManager.h"
#include "BZynTetraminoTypes.h"
#include "BZynWellGrid.h"
#include "IZynExpressionContext.h"
#include "IZynPatternWell.h"
#include "SZynShape.h"

namespace pattern_test {

class PatternWell : public IZynPatternWell, public IZynExpressionContext {
public:
    // Cells in the order the mino script of each match visited them, "x,y" each.
    typedef std::vector<std::string> MatchCells;

    PatternWell(uint8_t columns, uint8_t rows)
        : m_Columns(columns), m_Rows(rows), m_Grid(columns, rows, this) {
        // Types 0-9; type t carries tag t.
        for (int t = 0; t < 10; ++t) {
            uint32_t index = minos.RegisterMinoType(BUtlString(std::to_string(t).c_str()), false);
            minos.SetTag(index, static_cast<uint32_t>(t));
        }
    }

    void SetBoard(const std::vector<std::string>& picture, const std::vector<std::string>& groups = {}) {
        for (int y = 0; y < m_Rows; ++y)
            for (int x = 0; x < m_Columns; ++x) {
                WellSpace& cell = At(x, y);
                cell.Empty();
                const size_t line = static_cast<size_t>(m_Rows - 1 - y);
                if (line >= picture.size() || static_cast<size_t>(x) >= picture[line].size()) continue;
                const char c = picture[line][x];
                if (c < '0' || c > '9') continue;
                cell.minoType = c - '0';
                cell.groupId = 1;
                if (line < groups.size() && static_cast<size_t>(x) < groups[line].size()) {
                    const char g = groups[line][x];
                    cell.groupId = g >= 'a' ? 10 + (g - 'a') : g - '0';
                }
            }
    }
    // The visited flags as a picture: 'v' visited, '.' not.
    std::vector<std::string> Visited() const {
        std::vector<std::string> picture;
        for (int y = m_Rows - 1; y >= 0; --y) {
            std::string line;
            for (int x = 0; x < m_Columns; ++x) line += At(x, y).visited ? 'v' : '.';
            picture.push_back(line);
        }
        return picture;
    }
    SZynShape& Shape(const char* name) { return shapes[BUtlString(name)]; }

    // IZynPatternWell
    BZynWellGrid& GetWellGrid() override { return m_Grid; }
    const BZynMinoTypes& GetMinoTypes() const override { return minos; }
    const IZynExpressionContext& GetExpressionContext() const override { return *this; }
    const SZynShape* FindShape(const BUtlString& name) const override {
        const int i = shapes.Find(name);
        return i >= 0 ? &shapes.PairAt(i).second : nullptr;
    }
    void SetCurrentMino(uint8_t x, uint8_t y) override {
        current = x < m_Columns && y < m_Rows ? std::to_string(x) + "," + std::to_string(y) : std::string();
    }
    void RunPatternScript(const BZynPattern& pattern, EPatternScript script) override {
        // A match begun inside another's scripts is recorded on its own.
        if (script == PATTERN_BEGIN) {
            m_Open.push_back(matches.size());
            matches.emplace_back();
            currentAtBegin.push_back(current);
        } else if (script == PATTERN_MINO) {
            if (!m_Open.empty()) matches[m_Open.back()].push_back(current);
        } else {
            if (!m_Open.empty()) m_Open.pop_back();
            currentAtEnd.push_back(current);
        }
        if (onScript) onScript(pattern, script);
    }

    // IZynExpressionContext
    uint8_t GetRowCount() const override { return m_Rows; }
    const BZynPropertyManager& GetProperties() const override { return properties; }
    const BZynTetraminoTypes& GetTetraminoTypes() const override { return pieces; }
    bool GetCurrentMino(uint8_t&, uint8_t&, int&) const override { return false; }
    const SZynTetramino& GetActivePiece() const override { return piece; }

    BZynMinoTypes minos;
    BZynPropertyManager properties;
    BZynTetraminoTypes pieces;
    SZynTetramino piece;
    BUtlMap<BUtlString, SZynShape> shapes;
    std::vector<MatchCells> matches;
    // The current cell when each begin and end script ran ("" for none).
    std::vector<std::string> currentAtBegin;
    std::vector<std::string> currentAtEnd;
    std::string current;
    // Called after each script is recorded, for scripts that search again.
    std::function<void(const BZynPattern&, EPatternScript)> onScript;

private:
    WellSpace& At(int x, int y) { return *m_Grid.GetSpace(x, y); }
    const WellSpace& At(int x, int y) const { return *m_Grid.GetSpace(x, y); }

    uint8_t m_Columns;
    uint8_t m_Rows;
    BZynWellGrid m_Grid;
    std::vector<size_t> m_Open;
};

}  // namespace pattern_test
