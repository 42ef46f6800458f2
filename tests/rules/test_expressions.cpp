// Expressions: every kind against a small well, evaluation order and short-circuiting shown by
// the draws of "X", conversions that never trap, deep trees and the timing table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BZynConvert.h"
#include "BZynExpression.h"
#include "BZynExpressionManager.h"
#include "BZynMinoTypes.h"
#include "BZynPropertyManager.h"
#include "BZynTetraminoTypes.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// NaN is unequal to itself, so results expected to be NaN have to be tested with std::isnan and
// not with EXPECT_EQ.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A well of 20 rows whose current mino (when it has one) is at column 4, row 2 from the bottom,
// of type 1 ("Red", data slot 3 = 2.5); its active piece is of type 1 (id 42) at column 5,
// row 17, turned twice. Property 3 (score) is 250, property 83 (shared) is 7.
struct TestWell : IZynExpressionContext {
    TestWell() {
        // Some properties are shared between managers, so values left by another test are cleared
        // before the known ones are set.
        properties.ResetAll();
        properties.SetValue(250.0f, EXP_SCORE);
        properties.SetValue(7.0f, static_cast<EZynExpType>(83));
        // Blue is registered first so that Red becomes type 1. Reading index 0 by mistake would
        // then give different data.
        minos.RegisterMinoType("Blue", false);
        minos.RegisterMinoType("Red", false);
        minos.SetDataVal(1, 3, 2.5f);
        // The ids 7 and 42 are far from the indices 0 and 1, so an expression that returned the
        // index in place of the id would fail.
        pieces.RegisterTetramino("I", 1, 7);
        pieces.RegisterTetramino("T", 1, 42);
        piece.pieceType = 1;
        // Row 17 counts from the bottom, and a script sees it from the top: 20 - 1 - 17 = 2, the
        // value the Piece.Y case expects.
        piece.position = SZynPoint(5, 17);
        piece.rotation = ROTATION_180;
    }
    // Clears the shared properties as well, so that the 7 in property 83 doesn't outlast this
    // well.
    ~TestWell() override { properties.ResetAll(); }

    const BZynPropertyManager& GetProperties() const override { return properties; }
    const BZynMinoTypes& GetMinoTypes() const override { return minos; }
    const BZynTetraminoTypes& GetTetraminoTypes() const override { return pieces; }
    uint8_t GetRowCount() const override { return 20; }
    // Outside a pass it returns false and leaves the three outputs unset, so a caller may not read
    // them. The Mino cases expect 0 then.
    bool GetCurrentMino(uint8_t& column, uint8_t& row, int& minoType) const override {
        if (!iterating) return false;
        column = 4;
        // Counted from the bottom; Mino.Y turns it into 20 - 1 - 2 = 17.
        row = 2;
        minoType = currentType;
        return true;
    }
    const SZynTetramino& GetActivePiece() const override { return piece; }

    BZynPropertyManager properties;
    BZynMinoTypes minos;
    BZynTetraminoTypes pieces;
    SZynTetramino piece;
    bool iterating = true;
    int currentType = 1;
};

// The new node takes ownership of its children, so deleting the root frees the whole tree. A child
// left null stays a missing operand.
BZynExpression* Node(EZynExpType kind, BZynExpression* a = nullptr, BZynExpression* b = nullptr,
                     BZynExpression* c = nullptr) {
    BZynExpression* e = new BZynExpression;
    e->SetType(kind);
    e->SetChild(a, 0);
    e->SetChild(b, 1);
    e->SetChild(c, 2);
    return e;
}
BZynExpression* C(float value) {
    BZynExpression* e = Node(EXP_CONSTANT);
    e->SetConstant(value);
    return e;
}
// Holds no value of its own: it draws from the shared sequence each time it is evaluated, so the
// draws show which operands were reached and in what order.
BZynExpression* X() {
    return Node(EXP_RANDOM);
}
// Takes an int so that the tables can step through numbers, add to EXP_MINO_D0, and build kinds
// such as 130 and -4, which are expected to read 0.
BZynExpression* Kind(int kind) {
    return Node(static_cast<EZynExpType>(kind));
}

// The value the next draws of "X" give, from a copy of the shared sequence.
float Draw(BUtlRandomSequence& copy) {
    // The division is done in double because float can't hold 4294967295 exactly. The largest draw
    // divides to 1, so the range includes both ends. The copy is passed by reference and moves on
    // by one draw.
    return static_cast<float>(static_cast<double>(copy.Rand(-1)) / 4294967295.0);
}

// Evaluates the tree and gives how many values it drew from the shared sequence.
int EvaluateCountingDraws(const BZynExpression& e, const IZynExpressionContext& well, float& value) {
    // Counts draws without a hook in the evaluator: it keeps a copy of the sequence from before,
    // then steps the copy until its state equals that of the shared one.
    BUtlRandomSequence before = BZynExpression::s_Random;
    value = e.Evaluate(well);
    for (int n = 0; n <= 16; ++n) {
        if (before.GetState() == BZynExpression::s_Random.GetState()) return n;
        before.Rand(-1);
    }
    // Reached when more than 16 draws separate the two states. No case expects -1, so the draw
    // check then fails.
    return -1;
}

// A case gives the value and also the number of draws, since a short-circuit can be invisible in
// the value. A plain function pointer is enough to build the tree because the lambdas capture
// nothing.
struct Case {
    const char* form;  // the expression as a script writes it
    BZynExpression* (*build)();
    float expected;  // NaN: the value must be NaN
    int draws;
    bool iterating;
};

const Case kCases[] = {
    {"(empty node)", [] { return Kind(EXP_NONE); }, 0.0f, 0, true},
    {"Score", [] { return Kind(EXP_SCORE); }, 250.0f, 0, true},
    {"Global.D2", [] { return Kind(83); }, 7.0f, 0, true},
    {"Lines", [] { return Kind(EXP_LINES); }, 0.0f, 0, true},
    {"Mino.X", [] { return Kind(EXP_MINO_X); }, 4.0f, 0, true},
    {"Mino.Y", [] { return Kind(EXP_MINO_Y); }, 17.0f, 0, true},
    {"Mino.D3", [] { return Kind(EXP_MINO_D0 + 3); }, 2.5f, 0, true},
    {"Mino.D9", [] { return Kind(EXP_MINO_D0 + 9); }, 0.0f, 0, true},
    {"Mino.ID", [] { return Kind(EXP_MINO_ID); }, 1.0f, 0, true},
    {"Mino.X outside a pass", [] { return Kind(EXP_MINO_X); }, 0.0f, 0, false},
    {"Mino.Y outside a pass", [] { return Kind(EXP_MINO_Y); }, 0.0f, 0, false},
    {"Mino.D3 outside a pass", [] { return Kind(EXP_MINO_D0 + 3); }, 0.0f, 0, false},
    {"Mino.ID outside a pass", [] { return Kind(EXP_MINO_ID); }, 0.0f, 0, false},
    {"Piece.X", [] { return Kind(EXP_PIECE_X); }, 5.0f, 0, true},
    {"Piece.Y", [] { return Kind(EXP_PIECE_Y); }, 2.0f, 0, true},
    {"Piece.Dir", [] { return Kind(EXP_PIECE_DIR); }, 2.0f, 0, false},
    {"Piece.ID", [] { return Kind(EXP_PIECE_ID); }, 42.0f, 0, false},
    {"2.75", [] { return C(2.75f); }, 2.75f, 0, true},
    {"(kind 130)", [] { return Kind(130); }, 0.0f, 0, true},
    {"(kind -4)", [] { return Kind(-4); }, 0.0f, 0, true},
    {"X < 1", [] { return Node(EXP_LESS, X(), C(1)); }, 1.0f, 1, true},
    {"X >= 0", [] { return Node(EXP_GREATER_EQUAL, X(), C(0)); }, 1.0f, 1, true},

    {"-3", [] { return Node(EXP_NEGATE, C(3)); }, -3.0f, 0, true},
    {"!0", [] { return Node(EXP_NOT, C(0)); }, 1.0f, 0, true},
    {"!-0.0", [] { return Node(EXP_NOT, C(-0.0f)); }, 1.0f, 0, true},
    {"!2", [] { return Node(EXP_NOT, C(2)); }, 0.0f, 0, true},
    {"!(0/0)", [] { return Node(EXP_NOT, Node(EXP_DIVIDE, C(0), C(0))); }, 0.0f, 0, true},  // NaN is true
    {"# -2.7", [] { return Node(EXP_TRUNCATE, C(-2.7f)); }, -2.0f, 0, true},
    {"# 2.7", [] { return Node(EXP_TRUNCATE, C(2.7f)); }, 2.0f, 0, true},
    {"# 1e10", [] { return Node(EXP_TRUNCATE, C(1e10f)); }, 2147483647.0f, 0, true},
    {"# -1e10", [] { return Node(EXP_TRUNCATE, C(-1e10f)); }, -2147483648.0f, 0, true},
    {"# (1/0)", [] { return Node(EXP_TRUNCATE, Node(EXP_DIVIDE, C(1), C(0))); }, 2147483647.0f, 0, true},
    {"# (0/0)", [] { return Node(EXP_TRUNCATE, Node(EXP_DIVIDE, C(0), C(0))); }, -2147483648.0f, 0, true},
    {"@ -4.5", [] { return Node(EXP_ABS, C(-4.5f)); }, 4.5f, 0, true},

    {"6 * 7", [] { return Node(EXP_MULTIPLY, C(6), C(7)); }, 42.0f, 0, true},
    {"7 / 2", [] { return Node(EXP_DIVIDE, C(7), C(2)); }, 3.5f, 0, true},
    {"1 / 0", [] { return Node(EXP_DIVIDE, C(1), C(0)); }, kInf, 0, true},
    {"-1 / 0", [] { return Node(EXP_DIVIDE, C(-1), C(0)); }, -kInf, 0, true},
    {"0 / 0", [] { return Node(EXP_DIVIDE, C(0), C(0)); }, kNaN, 0, true},
    {"7 \\ 2", [] { return Node(EXP_INT_DIVIDE, C(7), C(2)); }, 3.0f, 0, true},
    {"-7 \\ 2", [] { return Node(EXP_INT_DIVIDE, C(-7), C(2)); }, -3.0f, 0, true},
    {"1 \\ 0", [] { return Node(EXP_INT_DIVIDE, C(1), C(0)); }, 2147483647.0f, 0, true},
    {"-1 \\ 0", [] { return Node(EXP_INT_DIVIDE, C(-1), C(0)); }, -2147483648.0f, 0, true},
    {"0 \\ 0", [] { return Node(EXP_INT_DIVIDE, C(0), C(0)); }, -2147483648.0f, 0, true},
    {"7 % 3", [] { return Node(EXP_MODULO, C(7), C(3)); }, 1.0f, 0, true},
    {"-7 % 3", [] { return Node(EXP_MODULO, C(-7), C(3)); }, -1.0f, 0, true},
    {"7 % -3", [] { return Node(EXP_MODULO, C(7), C(-3)); }, 1.0f, 0, true},
    {"7.9 % 3", [] { return Node(EXP_MODULO, C(7.9f), C(3)); }, 1.0f, 0, true},
    {"5 % 0.5", [] { return Node(EXP_MODULO, C(5), C(0.5f)); }, 0.0f, 0, true},
    {"5 % 0", [] { return Node(EXP_MODULO, C(5), C(0)); }, 0.0f, 0, true},
    {"-1e10 % -1", [] { return Node(EXP_MODULO, C(-1e10f), C(-1)); }, 0.0f, 0, true},  // INT_MIN % -1
    {"(0/0) % 7", [] { return Node(EXP_MODULO, Node(EXP_DIVIDE, C(0), C(0)), C(7)); }, -2.0f, 0, true},
    {"2 ^ 10", [] { return Node(EXP_POWER, C(2), C(10)); }, 1024.0f, 0, true},
    {"2 ^ 0.5", [] { return Node(EXP_POWER, C(2), C(0.5f)); }, static_cast<float>(std::sqrt(2.0)), 0, true},
    {"-8 ^ 0.5", [] { return Node(EXP_POWER, C(-8), C(0.5f)); }, kNaN, 0, true},
    {"2 ^ 1000", [] { return Node(EXP_POWER, C(2), C(1000)); }, kInf, 0, true},
    {"1.5 + 2", [] { return Node(EXP_ADD, C(1.5f), C(2)); }, 3.5f, 0, true},
    {"(1/0) + (-1/0)",
     [] { return Node(EXP_ADD, Node(EXP_DIVIDE, C(1), C(0)), Node(EXP_DIVIDE, C(-1), C(0))); }, kNaN, 0,
     true},
    {"1.5 - 2", [] { return Node(EXP_SUBTRACT, C(1.5f), C(2)); }, -0.5f, 0, true},

    {"1 < 2", [] { return Node(EXP_LESS, C(1), C(2)); }, 1.0f, 0, true},
    {"2 < 2", [] { return Node(EXP_LESS, C(2), C(2)); }, 0.0f, 0, true},
    {"3 > 2", [] { return Node(EXP_GREATER, C(3), C(2)); }, 1.0f, 0, true},
    {"2 <= 2", [] { return Node(EXP_LESS_EQUAL, C(2), C(2)); }, 1.0f, 0, true},
    {"3 <= 2", [] { return Node(EXP_LESS_EQUAL, C(3), C(2)); }, 0.0f, 0, true},
    {"2 >= 2", [] { return Node(EXP_GREATER_EQUAL, C(2), C(2)); }, 1.0f, 0, true},
    {"2 = 2", [] { return Node(EXP_EQUAL, C(2), C(2)); }, 1.0f, 0, true},
    {"2 != 2", [] { return Node(EXP_NOT_EQUAL, C(2), C(2)); }, 0.0f, 0, true},
    {"(0/0) = (0/0)",
     [] { return Node(EXP_EQUAL, Node(EXP_DIVIDE, C(0), C(0)), Node(EXP_DIVIDE, C(0), C(0))); }, 0.0f, 0,
     true},
    {"(0/0) != (0/0)",
     [] { return Node(EXP_NOT_EQUAL, Node(EXP_DIVIDE, C(0), C(0)), Node(EXP_DIVIDE, C(0), C(0))); }, 1.0f, 0,
     true},
    {"(0/0) < 1", [] { return Node(EXP_LESS, Node(EXP_DIVIDE, C(0), C(0)), C(1)); }, 0.0f, 0, true},
    {"(0/0) > 1", [] { return Node(EXP_GREATER, Node(EXP_DIVIDE, C(0), C(0)), C(1)); }, 0.0f, 0, true},
    {"(0/0) <= 1", [] { return Node(EXP_LESS_EQUAL, Node(EXP_DIVIDE, C(0), C(0)), C(1)); }, 0.0f, 0, true},
    {"(0/0) >= 1", [] { return Node(EXP_GREATER_EQUAL, Node(EXP_DIVIDE, C(0), C(0)), C(1)); }, 0.0f, 0, true},
    {"(1/0) > 1e38", [] { return Node(EXP_GREATER, Node(EXP_DIVIDE, C(1), C(0)), C(1e38f)); }, 1.0f, 0, true},

    {"2 & 3", [] { return Node(EXP_AND, C(2), C(3)); }, 1.0f, 0, true},
    {"2 & 0", [] { return Node(EXP_AND, C(2), C(0)); }, 0.0f, 0, true},
    {"(0/0) & 1", [] { return Node(EXP_AND, Node(EXP_DIVIDE, C(0), C(0)), C(1)); }, 1.0f, 0, true},
    {"0 & X", [] { return Node(EXP_AND, C(0), X()); }, 0.0f, 0, true},
    {"1 & X", [] { return Node(EXP_AND, C(1), X()); }, 1.0f, 1, true},  // X is never exactly 0 here
    {"0 | 0", [] { return Node(EXP_OR, C(0), C(0)); }, 0.0f, 0, true},
    {"0 | -1", [] { return Node(EXP_OR, C(0), C(-1)); }, 1.0f, 0, true},
    {"1 | X", [] { return Node(EXP_OR, C(1), X()); }, 1.0f, 0, true},
    {"0 | X", [] { return Node(EXP_OR, C(0), X()); }, 1.0f, 1, true},
    // Chains nest to the left; each decides as soon as its left operand does.
    {"0 | 0 | X | X", [] { return Node(EXP_OR, Node(EXP_OR, Node(EXP_OR, C(0), C(0)), X()), X()); }, 1.0f, 1, true},
    {"1 & 0 & X", [] { return Node(EXP_AND, Node(EXP_AND, C(1), C(0)), X()); }, 0.0f, 0, true},
    {"X & X & X", [] { return Node(EXP_AND, Node(EXP_AND, X(), X()), X()); }, 1.0f, 3, true},
    {"0 | (0 & X) | 2", [] { return Node(EXP_OR, Node(EXP_OR, C(0), Node(EXP_AND, C(0), X())), C(2)); }, 1.0f, 0,
     true},
    {"Mino.Y = 3 | Mino.Y = 17", [] {
         // The first comparison is false, as Mino.Y is 17, so the result rests on the right
         // operand.
         return Node(EXP_OR, Node(EXP_EQUAL, Kind(EXP_MINO_Y), C(3)), Node(EXP_EQUAL, Kind(EXP_MINO_Y), C(17)));
     }, 1.0f, 0, true},
    {"Mino.Y = 17 | X outside a pass", [] {
         // Outside a pass Mino.Y reads 0, so the comparison with 17 fails and X has to be drawn.
         // The next case compares with 0, which is true, and draws X for the same reason under
         // "&".
         return Node(EXP_OR, Node(EXP_EQUAL, Kind(EXP_MINO_Y), C(17)), X());
     }, 1.0f, 1, false},
    {"Mino.Y = 0 & X outside a pass", [] { return Node(EXP_AND, Node(EXP_EQUAL, Kind(EXP_MINO_Y), C(0)), X()); },
     1.0f, 1, false},
    {"1 ? 5 : X", [] { return Node(EXP_CONDITIONAL, C(1), C(5), X()); }, 5.0f, 0, true},
    {"0 ? X : 6", [] { return Node(EXP_CONDITIONAL, C(0), X(), C(6)); }, 6.0f, 0, true},
    {"(0/0) ? 5 : 6", [] { return Node(EXP_CONDITIONAL, Node(EXP_DIVIDE, C(0), C(0)), C(5), C(6)); }, 5.0f, 0,
     true},
    {"X ? X : X", [] { return Node(EXP_CONDITIONAL, X(), Node(EXP_LESS, X(), C(1)), X()); }, 1.0f, 2, true},
    {"X * 0 + X * 0",
     [] { return Node(EXP_ADD, Node(EXP_MULTIPLY, X(), C(0)), Node(EXP_MULTIPLY, X(), C(0))); }, 0.0f, 2,
     true},

    // Operators with missing operands read them as 0.0.
    {"(- without operand)", [] { return Kind(EXP_NEGATE); }, 0.0f, 0, true},
    {"(! without operand)", [] { return Kind(EXP_NOT); }, 1.0f, 0, true},
    {"(3 + nothing)", [] { return Node(EXP_ADD, C(3)); }, 3.0f, 0, true},
    {"(nothing - 3)", [] { return Node(EXP_SUBTRACT, nullptr, C(3)); }, -3.0f, 0, true},
    {"(3 % nothing)", [] { return Node(EXP_MODULO, C(3)); }, 0.0f, 0, true},
    {"(3 / nothing)", [] { return Node(EXP_DIVIDE, C(3)); }, kInf, 0, true},
    {"(1 ? nothing : 2)", [] { return Node(EXP_CONDITIONAL, C(1), nullptr, C(2)); }, 0.0f, 0, true},
    {"(0 | nothing)", [] { return Node(EXP_OR, C(0)); }, 0.0f, 0, true},
};

}  // namespace

TEST(Expressions, EveryKind) {
    TestWell well;
    for (const Case& c : kCases) {
        // Set afresh for each case, because the well is shared by the whole table.
        well.iterating = c.iterating;
        BZynExpression* e = c.build();
        float value = 0.0f;
        // The value is still needed when the count goes wrong, so it comes back through the
        // reference.
        int draws = EvaluateCountingDraws(*e, well, value);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value)) << c.form << " gave " << value;
        else
            EXPECT_EQ(value, c.expected) << c.form;
        // This is the check that proves short-circuiting: "0 & X" is 0 whether or not X is
        // evaluated, but it may not draw.
        EXPECT_EQ(draws, c.draws) << c.form;
        delete e;
    }
}

TEST(Expressions, EveryPropertyNumberReadsItsProperty) {
    TestWell well;
    // All the properties are written before the first is read, so two numbers that led to the same
    // property would show. The added 0.25 is exact in float and makes a lost fraction visible.
    for (int n = 1; n <= 90; ++n)
        well.properties.SetValue(static_cast<float>(n) + 0.25f, static_cast<EZynExpType>(n));
    for (int n = 1; n <= 90; ++n) {
        BZynExpression* e = Kind(n);
        EXPECT_EQ(e->Evaluate(well), static_cast<float>(n) + 0.25f) << n;
        delete e;
    }
}

TEST(Expressions, CurrentMinoReadsItsTypeAndAnEmptyCell) {
    TestWell well;
    // The same two nodes are evaluated again after each change of the well, so they must read the
    // current type at that moment and keep nothing from before.
    well.currentType = 0;  // "Blue": no data values
    BZynExpression* data = Kind(EXP_MINO_D0 + 3);
    BZynExpression* id = Kind(EXP_MINO_ID);
    EXPECT_EQ(data->Evaluate(well), 0.0f);
    EXPECT_EQ(id->Evaluate(well), 0.0f);
    // An empty cell has type -1. The id passes it on, while the data value must read 0 and not
    // look up a type that doesn't exist.
    well.currentType = -1;  // an empty cell
    EXPECT_EQ(data->Evaluate(well), 0.0f);
    EXPECT_EQ(id->Evaluate(well), -1.0f);
    delete data;
    delete id;

    // A piece whose type is not registered has id 0.
    well.piece.pieceType = 9;
    BZynExpression* pieceId = Kind(EXP_PIECE_ID);
    EXPECT_EQ(pieceId->Evaluate(well), 0.0f);
    delete pieceId;
}

TEST(Expressions, BinaryOperatorsTakeTheRightOperandFirst) {
    TestWell well;
    // Holds the plain C++ form of an operator, with its arguments in left, right order, to compute
    // the expected value from the two draws.
    struct Order {
        EZynExpType kind;
        float (*combine)(float left, float right);
    };
    // Swapping the operands changes the result of these operators when the operands differ, so
    // they reveal the order; a sum or a product would not.
    const Order orders[] = {
        {EXP_SUBTRACT, [](float l, float r) { return l - r; }},
        {EXP_DIVIDE, [](float l, float r) { return l / r; }},
        {EXP_LESS, [](float l, float r) { return l < r ? 1.0f : 0.0f; }},
        {EXP_GREATER, [](float l, float r) { return l > r ? 1.0f : 0.0f; }},
    };
    for (const Order& o : orders) {
        // Drawing from a copy predicts the next two values and leaves the shared sequence where
        // the evaluation will start.
        BUtlRandomSequence copy = BZynExpression::s_Random;
        float first = Draw(copy);
        float second = Draw(copy);
        // Two equal draws would make both orders give the same result, so the test stops here in
        // that case.
        ASSERT_NE(first, second);
        BZynExpression* e = Node(o.kind, X(), X());
        // The right X gets the first draw and the left X the second. With draws of 0.25 and then
        // 0.75, X - X is 0.75 - 0.25 = 0.5.
        EXPECT_EQ(e->Evaluate(well), o.combine(second, first)) << o.kind;
        delete e;
    }
    // Logical operators and the conditional take the left operand first.
    BUtlRandomSequence copy = BZynExpression::s_Random;
    float first = Draw(copy);
    Draw(copy);
    // If the condition draws first, the value returned comes from a later draw and can't be the
    // first one.
    BZynExpression* chosen = Node(EXP_CONDITIONAL, X(), X(), C(-1));
    EXPECT_NE(chosen->Evaluate(well), first);  // the condition took the first draw
    delete chosen;
}

TEST(Expressions, RandomFractionsStayInRangeAndRunOnAcrossTrees) {
    TestWell well;
    BZynExpression* a = X();
    BZynExpression* b = X();
    BUtlRandomSequence copy = BZynExpression::s_Random;
    for (int i = 0; i < 1000; ++i) {
        // Two separate trees take turns, and both must follow the one copy: the sequence belongs
        // to the class and not to a node.
        const BZynExpression* e = (i % 2) ? a : b;
        float v = e->Evaluate(well);
        EXPECT_EQ(v, Draw(copy)) << i;
        EXPECT_GE(v, 0.0f);
        // The upper bound is included, because the largest draw gives exactly 1.
        EXPECT_LE(v, 1.0f);
    }
    delete a;
    delete b;
}

TEST(Expressions, DeepTreesEvaluateAndDestroyWithoutRecursionLimits) {
    TestWell well;
    // 256 negations of 3: an even number, so 3 again.
    BZynExpression* negations = C(3);
    // Each round makes the old tree the child of a new root, so ownership moves up and one delete
    // at the end frees the whole chain.
    for (int i = 0; i < 256; ++i) negations = Node(EXP_NEGATE, negations);
    EXPECT_EQ(negations->Evaluate(well), 3.0f);
    delete negations;

    // A sum nested down to the deepest level still evaluated: every leaf counts.
    const unsigned int depth = BZynExpression::MAX_EVALUATION_DEPTH;
    // A single leaf is one level, and each round adds a level and a leaf. The finished tree has as
    // many leaves of 1 as levels, so its sum equals the depth.
    BZynExpression* sum = C(1);
    for (unsigned int i = 1; i < depth; ++i) sum = Node(EXP_ADD, C(1), sum);
    EXPECT_EQ(sum->Evaluate(well), static_cast<float>(depth));
    // One level more reads the two deepest leaves as 0.0.
    sum = Node(EXP_ADD, C(1), sum);
    // The new root pushes the lowest addition onto the last level evaluated, and its two leaves
    // fall below it. With a limit of 4, the tree has 5 leaves, 2 read as 0, and the sum is 3.
    EXPECT_EQ(sum->Evaluate(well), static_cast<float>(depth - 1));
    delete sum;

    // A chain of "|" down to the deepest level: its leftmost operand counts only within the limit.
    for (const unsigned int length : {depth - 1, depth}) {
        // The 1 sits under `length` operators, so on level length + 1. With depth - 1 operators it
        // is on the last level evaluated and decides the chain; with one more it reads 0 and the
        // chain is false.
        BZynExpression* chain = C(1);
        for (unsigned int i = 0; i < length; ++i) chain = Node(EXP_OR, chain, C(0));
        EXPECT_EQ(chain->Evaluate(well), length < depth ? 1.0f : 0.0f) << length;
        delete chain;
    }

    // Far beyond the limit: chains through each child place, evaluated and freed.
    for (unsigned int place = 0; place < 3; ++place) {
        // Goes through the condition, the first choice and the second choice in turn, so that
        // freeing a long chain is tried for each place a child can hang from.
        BZynExpression* chain = C(1);
        for (int i = 0; i < 5000; ++i) {
            BZynExpression* n = Node(EXP_CONDITIONAL);
            // The other two places stay null and read 0. The result is 0 for each place: the
            // branch taken is either missing or leads down past the limit.
            n->SetChild(chain, place);
            chain = n;
        }
        EXPECT_EQ(chain->Evaluate(well), 0.0f);
        delete chain;
    }
}

TEST(Expressions, SetChildReplacesAndOwns) {
    TestWell well;
    BZynExpression* e = Node(EXP_ADD, C(1), C(2));
    EXPECT_EQ(e->Evaluate(well), 3.0f);

    // A refused child stays the caller's.
    BZynExpression* refused = C(9);
    // An expression has places 0 to 2, one more than a command. Place 3 is refused and the node is
    // left to the caller.
    EXPECT_FALSE(e->SetChild(refused, 3));
    delete refused;

    EXPECT_TRUE(e->SetChild(C(10), 1));  // the old right operand is destroyed
    EXPECT_EQ(e->Evaluate(well), 11.0f);
    // GetChild gives a const pointer, while SetChild wants one it can own, hence the cast.
    BZynExpression* left = const_cast<BZynExpression*>(e->GetChild(0));
    // If SetChild freed the old child before noticing that it is the same one, the evaluation
    // below would read a destroyed node.
    EXPECT_TRUE(e->SetChild(left, 0));  // the same child again is kept
    EXPECT_EQ(e->Evaluate(well), 11.0f);
    // The place is emptied and then reads 0, so the sum is 0 + 10 = 10.
    EXPECT_TRUE(e->SetChild(nullptr, 0));
    EXPECT_EQ(e->Evaluate(well), 10.0f);
    EXPECT_EQ(e->GetChild(0), nullptr);
    EXPECT_EQ(e->GetChild(7), nullptr);
    delete e;
}

TEST(Expressions, ConversionsSaturate) {
    // A local type that hides the Case of the expression table inside this test.
    struct Case {
        float value;
        int32_t asInt;
        uint32_t asUnsigned;
    };
    // In C++ converting a float that doesn't fit the integer type is undefined, so the limits have
    // to be applied before the cast. Values in range are cut toward zero, negative values give 0
    // when unsigned, and NaN takes the lower limit of both types.
    const Case cases[] = {
        {0.0f, 0, 0},
        {-0.0f, 0, 0},
        {2.9f, 2, 2},
        {-2.9f, -2, 0},
        {-0.5f, 0, 0},
        {2147483520.0f, 2147483520, 2147483520u},  // largest float below 2^31
        {2147483648.0f, INT32_MAX, 2147483648u},
        {-2147483648.0f, INT32_MIN, 0},
        {-3e9f, INT32_MIN, 0},
        {4294967040.0f, INT32_MAX, 4294967040u},  // largest float below 2^32
        {4294967296.0f, INT32_MAX, UINT32_MAX},
        {kInf, INT32_MAX, UINT32_MAX},
        {-kInf, INT32_MIN, 0},
        {kNaN, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        // The trace prints the input, since one value can fail in either of the two conversions.
        EXPECT_EQ(ZynFloatToInt(c.value), c.asInt) << c.value;
        EXPECT_EQ(ZynFloatToUnsigned(c.value), c.asUnsigned) << c.value;
    }
    EXPECT_EQ(ZynSecondsToMilliseconds(0.5f), 500u);
    EXPECT_EQ(ZynSecondsToMilliseconds(-1.0f), 0u);
    EXPECT_EQ(ZynSecondsToMilliseconds(kNaN), 0u);
    // 1e9 seconds are 1e12 milliseconds, more than 32 bits hold, so the result stays at the
    // maximum and doesn't wrap to a short time.
    EXPECT_EQ(ZynSecondsToMilliseconds(1e9f), UINT32_MAX);
}

TEST(ExpressionManager, SlotsEvaluateAgainstTheWell) {
    TestWell well;
    // The table is bound to this well and evaluates against it, so the well is declared first and
    // is destroyed after the table.
    BZynExpressionManager timings(well);
    for (int slot = 0; slot < BZynExpressionManager::COUNT; ++slot) {
        auto type = static_cast<BZynExpressionManager::EType>(slot);
        // A new table starts with all its slots empty, and evaluating an empty slot is allowed and
        // gives 0.
        EXPECT_FALSE(timings.HasExpression(type));
        EXPECT_EQ(timings.Evaluate(type), 0.0f);
    }
    // An empty slot is a phase of 0 ms.
    EXPECT_EQ(ZynSecondsToMilliseconds(timings.Evaluate(BZynExpressionManager::LOCK_DURATION)), 0u);

    // Fall speed: 1 / (Score / 50) seconds per row, read afresh each time.
    timings.SetExpression(BZynExpressionManager::FALL_SPEED,
                          Node(EXP_DIVIDE, C(1), Node(EXP_DIVIDE, Kind(EXP_SCORE), C(50))));
    EXPECT_TRUE(timings.HasExpression(BZynExpressionManager::FALL_SPEED));
    // The score is 250: 250 / 50 = 5 rows a second, 1 / 5 = 0.2 seconds a row, or 200 ms.
    EXPECT_EQ(ZynSecondsToMilliseconds(timings.Evaluate(BZynExpressionManager::FALL_SPEED)), 200u);
    well.properties.SetValue(500.0f, EXP_SCORE);
    // With the score at 500 the same expression gives 1 / 10 of a second, so no result from the
    // earlier call was kept.
    EXPECT_EQ(ZynSecondsToMilliseconds(timings.Evaluate(BZynExpressionManager::FALL_SPEED)), 100u);

    // Replacing destroys the old expression; null empties the slot.
    timings.SetExpression(BZynExpressionManager::FALL_SPEED, C(0.25f));
    EXPECT_EQ(timings.Evaluate(BZynExpressionManager::FALL_SPEED), 0.25f);
    timings.SetExpression(BZynExpressionManager::FALL_SPEED, nullptr);
    EXPECT_FALSE(timings.HasExpression(BZynExpressionManager::FALL_SPEED));

    // A filled iterator condition that reads 0.0 is told apart from an empty slot.
    timings.SetExpression(BZynExpressionManager::PRIMARY_ITERATOR, C(0));
    // Evaluate gives 0 in both situations, so a caller that has to tell them apart must ask
    // HasExpression.
    EXPECT_TRUE(timings.HasExpression(BZynExpressionManager::PRIMARY_ITERATOR));
    EXPECT_EQ(timings.Evaluate(BZynExpressionManager::PRIMARY_ITERATOR), 0.0f);

    // Slots outside the table take nothing (the expression is destroyed) and read 0.0.
    timings.SetExpression(static_cast<BZynExpressionManager::EType>(13), C(4));
    // One index past the table and one below it. SetExpression takes ownership in either case,
    // which is why the test doesn't delete the two constants.
    timings.SetExpression(static_cast<BZynExpressionManager::EType>(-1), C(4));
    EXPECT_EQ(timings.Evaluate(static_cast<BZynExpressionManager::EType>(13)), 0.0f);
    EXPECT_FALSE(timings.HasExpression(static_cast<BZynExpressionManager::EType>(-1)));
    // Left in its slot on purpose, so that the table's destructor has an expression to free.
    timings.SetExpression(BZynExpressionManager::GRAVITY_FALL_SPEED, C(1));  // freed with the table
}
