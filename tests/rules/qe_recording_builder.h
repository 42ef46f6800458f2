// A builder for the rule-script parser tests: records every operation the parser calls as one
// line of text, renders the expressions, commands and scripts handed over, and checks that the
// parser hands every handle on or frees it exactly once.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "QEBuilder.h"

namespace qe_test {

// Keeps one text node for each expression, command and script made, and gives out the node's
// address as its handle. A handle starts pending and settles once: a later Make call or a setter
// takes it, or a Free call ends it. Taking a child copies its text into the parent's, so the text
// of a script spells out the whole tree beneath it. Calls that set up the well go as lines into
// `calls`, which a test compares as plain text. A handle left over shows in Pending, and one used
// twice raises misuses and fails the running test.
class RecordingBuilder : public IQEBuilder {
public:
    // Parse-time values handed to the parser.
    float gameMode = 0.0f;
    float colonized = 0.0f;
    bool infiniteRotation = true;
    // Also record every expression, command and script made (not only those handed on).
    bool recordMakes = false;
    // The n-th expression, command or script made (from 0) fails as if out of memory; -1: none.
    int failMake = -1;

    // In call order. With recordMakes on, the lines of children come before the line of their
    // parent, because the parser needs a child's handle before it can make the parent.
    std::vector<std::string> calls;

    // Every call, joined.
    std::string Joined(const std::string& separator = "\n") const {
        std::string out;
        for (const std::string& c : calls) {
            if (!out.empty()) out += separator;
            out += c;
        }
        return out;
    }
    // The calls whose text begins with `prefix`, joined.
    std::string Only(const std::string& prefix, const std::string& separator = " | ") const {
        std::string out;
        for (const std::string& c : calls) {
            // A plain prefix test: "SetSticky" also picks up "SetStickyBetweenPieces", while
            // "SetSticky " with a trailing space does not. An entry shorter than the prefix never
            // matches.
            if (c.compare(0, prefix.size(), prefix) != 0) continue;
            if (!out.empty()) out += separator;
            out += c;
        }
        return out;
    }
    // Handles neither handed on nor freed (leaks), and handles used twice.
    int Pending() const {
        int n = 0;
        // Owned and freed nodes both count as settled. In the middle of a parse the sum also holds
        // handles the parser is still working with, so it tells of leaks only once the parser is
        // done.
        for (const Node& node : m_Nodes) n += node.state == Node::PENDING;
        return n;
    }
    // Raised by Take and Free, together with a test failure. A null handle is not a misuse.
    int misuses = 0;
    // Freed nodes still count, since nodes are never removed; a make that failed adds none.
    int Made() const { return int(m_Nodes.size()); }

    // IQEBuilder.
    float GetGameMode() override { return gameMode; }
    float GetCurrentWorldColonized() override { return colonized; }
    // Unlike the two getters above, this one leaves a line in `calls`, so a test can see whether
    // and when the parser asked.
    bool GetInfiniteRotation() override {
        Record("GetInfiniteRotation");
        return infiniteRotation;
    }

    QEExpr MakeExpression(EZynExpType type, float constant, QEExpr c0, QEExpr c1, QEExpr c2) override {
        // The braces fix the order of the three calls from left to right. A null or misused child
        // becomes a null entry, which is drawn as "_".
        Node* children[3] = {Take(c0), Take(c1), Take(c2)};
        // Checked after the children are taken, so a failed make still uses them up. The parser
        // must not free them when it gets null back; doing so counts as a misuse.
        if (MakeFails()) return nullptr;
        Node& node = NewNode();
        // Constants 2 and 3 under a plus give "(+ 2 3)"; with that as the first child of a negate
        // the text is "(neg (+ 2 3))".
        node.text = RenderExpression(type, constant, children);
        if (recordMakes) Record("Expr " + node.text);
        return reinterpret_cast<QEExpr>(&node);
    }
    void FreeExpression(QEExpr e) override { Free(e); }

    QECommand MakeCommand(const SQECommand& c) override {
        Node* a = Take(c.children[0]);
        Node* b = Take(c.children[1]);
        // As with expressions, both children are already owned here, even when the make fails.
        if (MakeFails()) return nullptr;
        Node& node = NewNode();
        // The type is written as its number. Type 4 with the text Row, one child that is the
        // constant 2 and preload set gives: 4 "Row" 2 preload.
        node.text = std::to_string(c.type);
        // A zero constant is left out, so it reads the same as no constant at all.
        if (c.constant) node.text += " c=" + std::to_string(c.constant);
        if (c.text) node.text += std::string(" \"") + c.text + "\"";
        if (a) node.text += " " + a->text;
        // Children carry no position mark: a command with only its second child reads like one
        // with only its first.
        if (b) node.text += " " + b->text;
        if (c.preload) node.text += " preload";
        if (recordMakes) Record("Command " + node.text);
        return reinterpret_cast<QECommand>(&node);
    }
    void FreeCommand(QECommand c) override { Free(c); }

    QEScript MakeScript(const QECommand* commands, int count) override {
        std::string text = "{";
        for (int i = 0; i < count; ++i) {
            // Each command is taken even if an earlier one was null or misused; such a command
            // shows as "?" and keeps its place in the list.
            Node* c = Take(commands[i]);
            // The separator goes in front of each command but the first: two commands of types 4
            // and 5 give "{4; 5}", and a count of 0 gives "{}".
            text += (i ? "; " : "") + (c ? c->text : std::string("?"));
        }
        text += "}";
        // The commands are owned by now, so a failed script make leaves none of them for the
        // parser to free.
        if (MakeFails()) return nullptr;
        Node& node = NewNode();
        node.text = text;
        if (recordMakes) Record("Script " + text);
        return reinterpret_cast<QEScript>(&node);
    }
    void FreeScript(QEScript s) override { Free(s); }

    bool CreateWell(uint8_t columns, uint8_t rows) override {
        Record("CreateWell " + N(columns) + " " + N(rows));
        return true;
    }
    void SetMovementDelay(uint32_t ms) override { Record("SetMovementDelay " + N(ms)); }
    void SetRotationDelay(uint32_t ms) override { Record("SetRotationDelay " + N(ms)); }
    void SendPlayframeSetup(int columns, int rows) override {
        Record("SendPlayframeSetup " + N(columns) + " " + N(rows));
    }
    void SetLevelGame(bool levels) override { Record("SetLevelGame " + N(levels)); }
    void SetRemovePiecesFromBag(bool remove) override { Record("SetRemovePiecesFromBag " + N(remove)); }
    void SetQueueSize(int size) override { Record("SetQueueSize " + N(size)); }
    void SetSticky(int a, int b) override { Record("SetSticky " + N(a) + " " + N(b)); }
    void SetStickyBetweenPieces(bool sticky) override { Record("SetStickyBetweenPieces " + N(sticky)); }
    // Reports success even for a name registered before, since names are written down but not
    // kept. CreateWell, RegisterTetramino and BeginPattern likewise never refuse.
    bool RegisterMinoType(const char* name, bool antigravity) override {
        Record("RegisterMinoType " + Q(name) + " " + N(antigravity));
        return true;
    }
    void SetTag(uint32_t mino, int tag) override { Record("SetTag " + N(mino) + " " + N(tag)); }
    void SetAltMino(uint32_t mino, const char* name, int chance) override {
        Record("SetAltMino " + N(mino) + " " + Q(name) + " " + N(chance));
    }
    void SetMutateMino(uint32_t mino, const char* name) override { Record("SetMutateMino " + N(mino) + " " + Q(name)); }
    void SetDataVal(uint32_t mino, int slot, float value) override {
        Record("SetDataVal " + N(mino) + " " + N(slot) + " " + F(value));
    }
    bool RegisterTetramino(const char* name, int numberInBag, int id) override {
        Record("RegisterTetramino " + Q(name) + " " + N(numberInBag) + " " + N(id));
        return true;
    }
    void AddMinoToPattern(uint32_t piece, const SZynMino& m) override {
        Record("AddMinoToPattern " + N(piece) + " " + P(m.position) + " " + N(m.minoType));
    }
    void InsertOffset(uint32_t piece, EZynRotation rotation, const SZynPoint& offset) override {
        Record("InsertOffset " + N(piece) + " " + N(uint32_t(rotation)) + " " + P(offset));
    }
    void SetNormalGarbageType(uint32_t mino, QEExpr count) override {
        Record("SetNormalGarbageType " + N(mino) + " " + Text(count));
    }
    void SetSpecialGarbageType(uint32_t mino, QEExpr count) override {
        Record("SetSpecialGarbageType " + N(mino) + " " + Text(count));
    }
    void AddToSequence(const char* sequence, uint32_t piece) override {
        Record("AddToSequence " + Q(sequence) + " " + N(piece));
    }
    // The hotspot comes first and the points follow in the given order, as in AddShape "L" (0,0)
    // (1,0). With a count of 0 the hotspot stands alone.
    void AddShape(const char* name, const SZynPoint& hotspot, const SZynPoint* points, int count) override {
        std::string text = "AddShape " + Q(name) + " " + P(hotspot);
        for (int i = 0; i < count; ++i) text += " " + P(points[i]);
        Record(text);
    }
    bool BeginPattern(const char* name) override {
        Record("BeginPattern " + Q(name));
        return true;
    }
    void SetPatternAutomatic(bool automatic) override { Record("SetPatternAutomatic " + N(automatic)); }
    void SetPatternTags(uint32_t mask) override { Record("SetPatternTags " + N(mask)); }
    void SetPatternType(int method) override { Record("SetPatternType " + N(method)); }
    void SetPatternCountExp(QEExpr count) override { Record("SetPatternCountExp " + Text(count)); }
    void SetPatternShapeName(const char* name) override { Record("SetPatternShapeName " + Q(name)); }
    void SetPatternOriginalPieceCount(int count) override { Record("SetPatternOriginalPieceCount " + N(count)); }
    void SetPatternBeginScript(QEScript s) override { Record("SetPatternBeginScript " + Text(s)); }
    void SetPatternMinoScript(QEScript s) override { Record("SetPatternMinoScript " + Text(s)); }
    void SetPatternEndScript(QEScript s) override { Record("SetPatternEndScript " + Text(s)); }
    void AddPattern() override { Record("AddPattern"); }
    void BeginTrash(const char* name, uint8_t height) override { Record("BeginTrash " + Q(name) + " " + N(height)); }
    void AddTrashMino(const SZynMino& m) override {
        Record("AddTrashMino " + P(m.position) + " " + N(m.minoType));
    }
    void EndTrash() override { Record("EndTrash"); }
    void AddLevel(const char* name) override { Record("AddLevel " + Q(name)); }
    void SetLevelTrash(const char* level, const char* trash) override {
        Record("SetLevelTrash " + Q(level) + " " + Q(trash));
    }
    void SetLevelBeginScript(const char* level, QEScript s) override {
        Record("SetLevelBeginScript " + Q(level) + " " + Text(s));
    }
    void SetLevelEndScript(const char* level, QEScript s) override {
        Record("SetLevelEndScript " + Q(level) + " " + Text(s));
    }
    void SetStartLocation(uint8_t column, uint8_t row) override {
        Record("SetStartLocation " + N(column) + " " + N(row));
    }
    void PiecesFallSmoothly(bool smooth) override { Record("PiecesFallSmoothly " + N(smooth)); }
    void SetMovementRestartsLockPhase(bool restarts) override { Record("SetMovementRestartsLockPhase " + N(restarts)); }
    void CollapseEmptyLines(bool collapse) override { Record("CollapseEmptyLines " + N(collapse)); }
    void SetPrimaryIteratorTags(uint32_t mask) override { Record("SetPrimaryIteratorTags " + N(mask)); }
    void SetSecondaryIteratorTags(uint32_t mask) override { Record("SetSecondaryIteratorTags " + N(mask)); }
    void SetSolidifyIteratorTags(uint32_t mask) override { Record("SetSolidifyIteratorTags " + N(mask)); }
    void SetGravityEnabled(bool enabled) override { Record("SetGravityEnabled " + N(enabled)); }
    void SetExpression(int slot, QEExpr e) override { Record("SetExpression " + N(slot) + " " + Text(e)); }
    void AddScript(int type, QEScript s) override { Record("AddScript " + N(type) + " " + Text(s)); }
    void AddCustomEvent(const char* name, QEScript s, int trigger, QEExpr e) override {
        // A null expression is left off the end of the line, where the other setters would write
        // "null".
        Record("AddCustomEvent " + Q(name) + " " + Text(s) + " " + N(trigger) + (e ? " " + Text(e) : std::string()));
    }
    // Frees nothing: handles still pending stay pending and show up as leaks unless the parser
    // frees them itself.
    void Abandon() override { Record("Abandon"); }

    // Text of an expression, command or script handed on (and now owned by the "well").
    std::string Text(const void* handle) {
        // Printing is what takes the handle, so a setter must call this just once for each handle
        // it gets. Null and misused handles both come out as "null"; only the misused one fails
        // the test.
        Node* node = Take(handle);
        return node ? node->text : "null";
    }

private:
    struct Node {
        // Take and Free both demand PENDING and move the node on, and nothing moves it back. That
        // is how a second use is noticed.
        enum State { PENDING, OWNED, FREED } state = PENDING;
        std::string text;
    };

    // Widening to long long makes uint8_t values print as numbers, not as characters, and bools as
    // 0 or 1.
    static std::string N(long long v) { return std::to_string(v); }
    // The pointer must not be null, as it is appended as a C string. Quotes inside the text are
    // not escaped.
    static std::string Q(const char* s) { return std::string("\"") + s + "\""; }
    static std::string F(float v) {
        char buf[32];
        // %g keeps six significant digits, which hides float rounding: 0.1f prints as "0.1" and 10
        // as "10", with no trailing zeros.
        snprintf(buf, sizeof buf, "%g", double(v));
        return buf;
    }
    static std::string P(const SZynPoint& p) { return "(" + N(p.x) + "," + N(p.y) + ")"; }

    static std::string RenderExpression(EZynExpType type, float constant, Node* const* c) {
        auto at = [&](int i) { return c[i] ? c[i]->text : std::string("_"); };
        // Indexed by the distance from EXP_MULTIPLY, so the fifteen signs must stand in the order
        // of the enumerators up to EXP_OR. A type two past EXP_MULTIPLY picks the single
        // backslash.
        static const char* const kBinary[] = {"*", "/", "\\", "%", "^", "+", "-", "<", ">", "<=",
                                              ">=", "=", "!=", "&", "|"};
        if (type == EXP_CONSTANT) return F(constant);
        if (type == EXP_NEGATE) return "(neg " + at(0) + ")";
        if (type == EXP_NOT) return "(! " + at(0) + ")";
        if (type == EXP_TRUNCATE) return "(# " + at(0) + ")";
        if (type == EXP_ABS) return "(@ " + at(0) + ")";
        if (type >= EXP_MULTIPLY && type <= EXP_OR)
            return std::string("(") + kBinary[type - EXP_MULTIPLY] + " " + at(0) + " " + at(1) + ")";
        if (type == EXP_CONDITIONAL) return "(? " + at(0) + " " + at(1) + " " + at(2) + ")";
        // What is left prints as its bare number; a constant or children passed with it do not
        // show, though the children have been taken.
        return "$" + N(type);
    }

    Node& NewNode() {
        m_Nodes.emplace_back();
        // The index is keyed by the node's own address, which is the handle. A foreign pointer can
        // thus be looked up without being read through.
        m_Index[&m_Nodes.back()] = &m_Nodes.back();
        return m_Nodes.back();
    }
    // One counter serves expressions, commands and scripts. It moves only while failMake is 0 or
    // more: with failMake 2 the first two makes succeed, the third fails and later ones succeed
    // again.
    bool MakeFails() { return failMake >= 0 && m_MakeCount++ == failMake; }

    // A handle handed on: it must be pending, and is owned from then on.
    Node* Take(const void* handle) {
        // Null is allowed because children and scripts may be absent.
        if (!handle) return nullptr;
        Node* node = Find(handle);
        // A pointer this builder never gave out ends up here too, not only a handle that was used
        // before.
        if (!node || node->state != Node::PENDING) {
            ++misuses;
            ADD_FAILURE() << "handle handed on twice or after it was freed";
            return nullptr;
        }
        node->state = Node::OWNED;
        return node;
    }
    void Free(const void* handle) {
        if (!handle) return;
        Node* node = Find(handle);
        if (!node || node->state != Node::PENDING) {
            ++misuses;
            ADD_FAILURE() << "handle freed twice or after it was handed on";
            return;
        }
        // Only the state changes. The node stays in place, so its address is not given to a new
        // node and a late use of the handle is still caught.
        node->state = Node::FREED;
    }
    Node* Find(const void* handle) {
        auto it = m_Index.find(handle);
        return it == m_Index.end() ? nullptr : it->second;
    }
    void Record(const std::string& call) { calls.push_back(call); }

    // A deque, because adding at the end leaves existing elements where they are; handles and
    // index entries are raw addresses of these nodes.
    std::deque<Node> m_Nodes;
    std::unordered_map<const void*, Node*> m_Index;
    int m_MakeCount = 0;
};

}  // namespace qe_test
