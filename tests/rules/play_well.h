// A well of seven piece types built in code for the tests of piece play: a 10 x 20 board, pieces
// entering at (4, 17), one mino type, and turning offsets that make every clockwise turn out of
// rotation 0 try in place, one column left, one column right, then one row up; and a fixture
// that drives such a well directly.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BMsgPlayframe.h"
#include "BMsgSound.h"
#include "BMsgWorld.h"
#include "BZynWell.h"
#include "well_builder.h"

namespace play_test {

using namespace well_test;

struct Shape {
    const char* name;
    std::vector<std::pair<int, int>> minos;
};

// Index 6 is the type that may kick upwards whatever the lock setting.
inline const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"I", {{-1, 0}, {0, 0}, {1, 0}, {2, 0}}},  {"O", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"T", {{-1, 0}, {0, 0}, {1, 0}, {0, 1}}},  {"S", {{-1, 0}, {0, 0}, {0, 1}, {1, 1}}},
        {"Z", {{-1, 1}, {0, 1}, {0, 0}, {1, 0}}},  {"J", {{-1, 1}, {-1, 0}, {0, 0}, {1, 0}}},
        {"L", {{-1, 0}, {0, 0}, {1, 0}, {1, 1}}},
    };
    return shapes;
}

inline constexpr int START_X = 4;
inline constexpr int START_Y = 17;

// Fills a fresh well with the seven piece types (bag: each type's number in the bag, 1 each
// without), one mino type, the start place, the hold and next lists shown and the timings: pieces
// at once, a row every 500 ms (50 ms in a soft drop, all the way in a hard drop), a lock after
// 500 ms.
inline void BuildPlayWell(BZynWell& well, const std::vector<uint32_t>& bag = {}) {
    well.GetMinoTypes().RegisterMinoType(BUtlString("A"), false);
    BZynTetraminoTypes& types = well.GetTetraminoTypes();
    for (size_t t = 0; t < Shapes().size(); ++t) {
        uint32_t weight = t < bag.size() ? bag[t] : 1;
        uint32_t type = types.RegisterTetramino(BUtlString(Shapes()[t].name), weight, static_cast<uint32_t>(t));
        for (auto [x, y] : Shapes()[t].minos)
            types.AddMinoToPattern(type, SZynMino(static_cast<int8_t>(x), static_cast<int8_t>(y), 0));
        const SZynPoint right[] = {SZynPoint(0, 0), SZynPoint(1, 0), SZynPoint(-1, 0), SZynPoint(0, -1)};
        for (uint32_t r = 0; r < ROTATION_COUNT; ++r)
            for (int k = 0; k < 4; ++k)
                types.InsertOffset(type, static_cast<EZynRotation>(r), r == 1 ? right[k] : SZynPoint(0, 0));
    }
    well.SetStartLocation(START_X, START_Y);
    well.SetHoldPiece(true);
    well.SetNextPiece(true);
    const std::pair<BZynExpressionManager::EType, float> timings[] = {
        {BZynExpressionManager::GENERATION_TIME, 0.0f}, {BZynExpressionManager::FALL_SPEED, 0.5f},
        {BZynExpressionManager::SOFT_DROP_SPEED, 0.05f}, {BZynExpressionManager::HARD_DROP_SPEED, 0.0f},
        {BZynExpressionManager::LOCK_DURATION, 0.5f},
    };
    for (auto [slot, seconds] : timings) well.GetExpressionManager().SetExpression(slot, Const(seconds));
}

class PlayTest : public WellTest {
protected:
    void SetUp() override {
        WellTest::SetUp();
        BuildPlayWell(*well);
    }

    // Starts a game and steps until the first piece falls; the messages of that road are kept.
    void StartGame(uint32_t seed = 7) {
        well->NewGame(seed);
        StepUntil(PHASE_FALLING);
    }
    // Steps of 1 ms until the phase is reached (at most 64 steps); the messages sent meanwhile are
    // delivered and kept in `seen`.
    void StepUntil(EZynPhase phase) {
        seen.clear();
        for (int i = 0; i < 64 && well->GetPhase() != phase; ++i) well->Update(1);
        Collect();
        ASSERT_EQ(well->GetPhase(), phase);
    }
    // Delivers what was sent and appends it to `seen`.
    void Collect() {
        Pump();
        for (size_t i = 0; i < capture->Count(); ++i) seen.push_back(capture->At(i).copy);
    }
    template <class T>
    std::vector<const T*> Seen() const {
        std::vector<const T*> out;
        for (const auto& m : seen)
            if (const T* t = dynamic_cast<const T*>(m.get())) out.push_back(t);
        return out;
    }
    template <class T>
    int CountSeen() const {
        return static_cast<int>(Seen<T>().size());
    }
    // Delivers and gives the messages of the last call only.
    void Fresh() {
        seen.clear();
        Collect();
    }
    // The custom-event marks among the kept messages, in order.
    std::vector<std::string> SeenMarks() const {
        std::vector<std::string> names;
        for (const BMsgZentriCustomEvent* e : Seen<BMsgZentriCustomEvent>()) names.push_back(e->name.GetChars());
        return names;
    }
    // Places of the position messages of a group, in order.
    std::vector<std::pair<int, int>> PositionsOf(uint32_t id) const {
        std::vector<std::pair<int, int>> places;
        for (const BMsgPlayframeSetPos* p : Seen<BMsgPlayframeSetPos>())
            if (p->id == id) places.emplace_back(p->position.x, p->position.y);
        return places;
    }
    // Fills board cells as settled minos of polymino groups.
    void Fill(std::initializer_list<std::pair<int, int>> cells) {
        for (auto [c, r] : cells) {
            WellSpace* cell = well->GetWellGrid().GetSpace(c, r);
            cell->minoType = 0;
            cell->groupId = 1;
        }
        well->CreatePolyminos();
    }
    void Row(int row, int from = 0, int to = 9) {
        for (int c = from; c <= to; ++c) Fill({{c, row}});
    }
    // Puts the falling piece at a place as it is.
    void Place(int x, int y) { well->GetActivePiece().position = SZynPoint(static_cast<int8_t>(x), static_cast<int8_t>(y)); }
    SZynPoint Position() { return well->GetActivePiece().position; }

    // Copies of the messages delivered, in order.
    std::vector<std::shared_ptr<const BMsgMessage>> seen;
};

}  // namespace play_test
