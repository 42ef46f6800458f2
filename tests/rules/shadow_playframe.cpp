/*
 * Rebuilds a playframe's state by switching on the message number and updating groups, lists and
 * flags. Find guards the changes that name a group, noting a fault for an unknown id so that the
 * rest of the message can still be carried out. CellsOf and SettledPicture then turn the groups
 * back into board cells. Drawing can add faults as well, so a test that cares about blocks off the
 * board reads Faults after SettledPicture.
 */
#include "shadow_playframe.h"

#include "BBlkBlockManager.h"
#include "BMsgPlayframe.h"
#include "board_test_support.h"

namespace {

constexpr uint8_t kPlayframeCategory = 2;

// The cast is unchecked: T must be the class sent under the message number of the calling case.
// The pointer is borrowed from msg.
template <class T>
const T* AsMessage(const BUtlSmartPointer<BMsgMessage>& msg) {
    return static_cast<const T*>(msg.GetPtr());
}

}  // namespace

ShadowPlayframe::ShadowPlayframe(uint8_t player)
    : BMsgMessageListener(BUtlString("ShadowPlayframe")), m_Player(player) {}

// The pointer leads into the map and holds until that group is erased. `by` opens the fault text,
// as in "clear names unknown group 7".
ShadowPlayframe::Group* ShadowPlayframe::Find(uint32_t id, const char* by) {
    auto it = m_Groups.find(id);
    if (it != m_Groups.end()) return &it->second;
    Fault(std::string(by) + " names unknown group " + std::to_string(id));
    return nullptr;
}

bool ShadowPlayframe::Process(const BUtlSmartPointer<BMsgMessage>& msg) {
    if (!msg.GetPtr() || msg->GetCatagoryID() != kPlayframeCategory || msg->GetPlayerID() != m_Player) return false;
    switch (msg->GetMessageID()) {
        case 1: {
            const BMsgPlayframeSetup* setup = AsMessage<BMsgPlayframeSetup>(msg);
            m_Columns = setup->columns;
            m_Rows = setup->rows;
            break;
        }
        case 2: {
            const BMsgPlayframeCreate* create = AsMessage<BMsgPlayframeCreate>(msg);
            for (int i = 0; i < create->groups.Size(); ++i) {
                const BMsgPlayframeCreate::BlkGrp& g = create->groups[i];
                // After the fault the new group still replaces the old one, so later messages act
                // on the newest state.
                if (m_Groups.count(g.id)) Fault("create of existing group " + std::to_string(g.id));
                Group group;
                group.x = g.position.x;
                group.y = g.position.y;
                group.alpha = g.alpha;
                group.visible = create->visible;
                group.environment = create->environment;
                for (int m = 0; m < g.minos.Size(); ++m) group.minos.push_back(g.minos[m]);
                m_Groups[g.id] = group;
            }
            break;
        }
        case 3: {
            const BMsgPlayframeSetPos* set = AsMessage<BMsgPlayframeSetPos>(msg);
            if (Group* group = Find(set->id, "set position")) {
                group->x = set->position.x;
                group->y = set->position.y;
                // Keeps the turn within 0 to 3, so 5 becomes 1; CellsOf repeats its quarter turn
                // that many times.
                group->rotation = set->rotation & 3;
            }
            break;
        }
        case 4: {
            const BMsgPlayframeMoveToPos* move = AsMessage<BMsgPlayframeMoveToPos>(msg);
            if (Group* group = Find(move->id, "move to position")) {
                // The group stands at its destination at once; no travel time is modelled.
                group->x = move->position.x;
                group->y = move->position.y;
                group->rotation = move->rotation & 3;
            }
            break;
        }
        case 5: {
            const BMsgPlayframeMoveGrpRelative* move = AsMessage<BMsgPlayframeMoveGrpRelative>(msg);
            for (int i = 0; i < move->ids.Size(); ++i)
                if (Group* group = Find(move->ids[i], "move groups")) {
                    group->x += move->delta.x;
                    group->y += move->delta.y;
                }
            break;
        }
        case 6: {
            const BMsgPlayframeClear* clear = AsMessage<BMsgPlayframeClear>(msg);
            // An id listed twice faults the second time, as the first pass erased it. The next and
            // hold lists keep the id until a pop or a full reset.
            for (int i = 0; i < clear->groups.Size(); ++i)
                if (Find(clear->groups[i].id, "clear")) m_Groups.erase(clear->groups[i].id);
            break;
        }
        case 7:
            // Board size, list visibility and the faults noted so far survive this reset.
            m_Groups.clear();
            m_Next.clear();
            m_Hold.clear();
            break;
        case 9: {
            const BMsgPlayframeListPushPiece* push = AsMessage<BMsgPlayframeListPushPiece>(msg);
            // An unknown id is a fault but is listed all the same, so later pops stay in step with
            // the pushes.
            if (Group* group = Find(push->id, "list push")) group->visible = push->visible;
            (push->list == 0 ? m_Next : m_Hold).push_back(push->id);
            break;
        }
        case 10: {
            const BMsgPlayframeListPopPiece* pop = AsMessage<BMsgPlayframeListPopPiece>(msg);
            std::vector<uint32_t>& list = pop->list == 0 ? m_Next : m_Hold;
            if (list.empty())
                Fault("pop from an empty list");
            else
                list.erase(list.begin());
            break;
        }
        case 12: {
            const BMsgPlayframeSetVisible* show = AsMessage<BMsgPlayframeSetVisible>(msg);
            // Targets are numbered unlike lists: here 1 is hold and 2 is next, while in pushes and
            // pops 0 is next. Other targets mean the single group named by the id.
            if (show->target == 1)
                m_HoldVisible = show->visible;
            else if (show->target == 2)
                m_NextVisible = show->visible;
            else if (Group* group = Find(show->id, "visibility"))
                group->visible = show->visible;
            break;
        }
        default:
            break;
    }
    // Also true for message numbers without a case, as they were still meant for this player's
    // playframe.
    return true;
}

std::vector<SZynMino> ShadowPlayframe::CellsOf(const Group& group) {
    std::vector<SZynMino> cells;
    for (const SZynMino& mino : group.minos) {
        int x = mino.position.x;
        int y = mino.position.y;
        // One clockwise quarter turn about the group's origin, with y pointing up, takes (x, y) to
        // (y, -x): (1, 0) goes to (0, -1), then (-1, 0), then (0, 1).
        for (int turn = 0; turn < group.rotation; ++turn) {
            int t = x;
            x = y;
            y = -t;
        }
        cells.push_back(SZynMino(static_cast<int8_t>(group.x + x), static_cast<int8_t>(group.y + y), mino.minoType));
    }
    return cells;
}

std::vector<std::string> ShadowPlayframe::SettledPicture(int columns, int rows) {
    std::vector<std::string> picture(rows, std::string(columns, '.'));
    const int settled = static_cast<int>(BBlkBlockManager::SETTLED_TYPE_OFFSET);
    for (const auto& [id, group] : m_Groups) {
        for (const SZynMino& cell : CellsOf(group)) {
            // Lower types are minos not marked as settled. A group's visibility plays no part, so
            // hidden settled blocks are drawn too.
            if (cell.minoType < settled) continue;
            int x = cell.position.x;
            int y = cell.position.y;
            if (x < 0 || x >= columns || y < 0 || y >= rows) {
                Fault("settled block of group " + std::to_string(id) + " off the board");
                continue;
            }
            // Row 0 is the bottom of the board but the last string: with 20 rows, y 0 lands in
            // picture[19].
            char& at = picture[rows - 1 - y][x];
            at = at == '.' ? board_test::CharOf(cell.minoType - settled) : '#';
        }
    }
    return picture;
}

BUtlSmartPointer<ShadowPlayframe> MakeShadow(uint8_t player) {
    return BUtlSmartPointer<ShadowPlayframe>(new ShadowPlayframe(player));
}

BUtlSmartPointer<BMsgMessageListener> AsListener(const BUtlSmartPointer<ShadowPlayframe>& shadow) {
    return BUtlSmartPointerCast<BMsgMessageListener>(shadow);
}
