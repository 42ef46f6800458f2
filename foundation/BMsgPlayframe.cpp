/*
 * Resets playframe messages to defaults for sending and builds the readable text of the list
 * messages. The Clear methods here end with the replication flag at REP_REPLICATE, where most
 * constructors leave REP_NONE. They do not call the base Clear, so the player id stays as it was,
 * except in BMsgPlayframeSetup, which sets it to 0.
 */
#include "BMsgPlayframe.h"

void BMsgPlayframeSetup::Clear() {
    SetPlayerID(0);
    columns = 0;
    rows = 0;
    moveRate = 0.0f;
    turnRate = 0.0f;
    SetReplicationFlag(REP_REPLICATE);
}

void BMsgPlayframeCreate::Clear() {
    // The groups past the end keep their mino storage for the groups appended next.
    groups.Truncate(0);
    SetReplicationFlag(REP_REPLICATE);
}

BMsgPlayframeCreate::BlkGrp* BMsgPlayframeCreate::AppendGroup() {
    // Assigned from one empty group made once: no temporary group takes a heap block.
    static const BlkGrp s_Empty;
    if (groups.Append(s_Empty) < 0) return nullptr;
    // A later append may move the elements, so fill this group before asking for the next one.
    return &groups[groups.Size() - 1];
}

void BMsgPlayframeSetPos::Clear() {
    id = 0;
    position = BMsgCell();
    rotation = 0;
    clockwise = 0;
    active = 0;
    landed = 0;
    hardDrop = 0;
    smooth = 0;
    bounce = 0;
    SetReplicationFlag(REP_REPLICATE);
}

void BMsgPlayframeMoveToPos::Clear() {
    id = 0;
    position = BMsgCell();
    rotation = 0;
    direction = 0;
    time = 0.0f;
    pivot = BMsgCell();
    SetReplicationFlag(REP_REPLICATE);
}

void BMsgPlayframeMoveGrpRelative::Clear() {
    delta = BMsgCell();
    ids.clear();
    time = 0.0f;
    SetReplicationFlag(REP_REPLICATE);
}

void BMsgPlayframeClear::Clear() {
    kind = 0;
    duration = 0;
    groups.clear();
    SetReplicationFlag(REP_REPLICATE);
}

void BMsgPlayframeDestroyAll::Clear() {
    SetReplicationFlag(REP_REPLICATE);
}

void BMsgZentriCustomEvent::Clear() {
    SetReplicationFlag(REP_REPLICATE);
}

void BMsgPlayframeList::Clear() {
    SetReplicationFlag(REP_REPLICATE);
    list = LIST_NEXT;
}

BUtlString BMsgPlayframeList::ToHumanString() const {
    return BUtlString(list == LIST_NEXT ? "List Next" : "List Hold");
}

// visible keeps its value along with list: once set to false it stays false until the sender
// changes it.
void BMsgPlayframeListPushPiece::Clear() {
    id = 0;
    SetReplicationFlag(REP_REPLICATE);
}

BUtlString BMsgPlayframeListPushPiece::ToHumanString() const {
    BUtlString text;
    text.Format("BMsgPlayframeListPushPiece: Push BlkGrp (%d) on ", static_cast<int>(id));
    // The qualified call bypasses virtual dispatch; an unqualified one would call this override
    // again without end.
    text.Append(BMsgPlayframeList::ToHumanString());
    return text;
}

BUtlString BMsgPlayframeListPopPiece::ToHumanString() const {
    BUtlString text("BMsgPlayframeListPopPiece: Pop off ");
    text.Append(BMsgPlayframeList::ToHumanString());
    return text;
}
