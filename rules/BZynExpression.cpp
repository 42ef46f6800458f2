#include "BZynExpression.h"

#include <cmath>

#include "BZynConvert.h"
#include "BZynMinoTypes.h"
#include "BZynPropertyManager.h"
#include "BZynTetraminoTypes.h"

BUtlRandomSequence BZynExpression::s_Random;

namespace {

float Truth(bool b) {
    return b ? 1.0f : 0.0f;
}

}  // namespace

BZynExpression::~BZynExpression() {
    for (BZynExpression*& child : m_pChildren) {
        DestroyTree(child);
        child = nullptr;
    }
}

void BZynExpression::DestroyTree(BZynExpression* node) {
    // Rotate the tree into a chain: a node whose first place is taken hands that child up (the
    // child's second place takes the node); a node whose third place is taken moves it into the
    // free first place; a node with neither is freed and its second child follows. Every node
    // is freed childless, so no destructor recurses.
    while (node) {
        BZynExpression** c = node->m_pChildren;
        if (c[0]) {
            BZynExpression* left = c[0];
            c[0] = left->m_pChildren[1];
            left->m_pChildren[1] = node;
            node = left;
        } else if (c[2]) {
            c[0] = c[2];
            c[2] = nullptr;
        } else {
            BZynExpression* next = c[1];
            c[1] = nullptr;
            delete node;
            node = next;
        }
    }
}

bool BZynExpression::SetChild(BZynExpression* child, unsigned int index) {
    if (index >= CHILD_COUNT) return false;
    // Storing the child already held keeps it (destroying it first would leave it dangling).
    if (m_pChildren[index] != child) {
        DestroyTree(m_pChildren[index]);
        m_pChildren[index] = child;
    }
    return true;
}

float BZynExpression::Evaluate(const IZynExpressionContext& well) const {
    return EvaluateAt(well, 1);
}

float BZynExpression::EvaluateChain(const IZynExpressionContext& well, unsigned int depth) const {
    // "a | b | c ..." (or "&") nests to the left: the nodes of the same kind down the left side,
    // each at the depth below the one before, are walked without recursion. The leftmost operand
    // is taken first, then each right operand on the way back up, as far as the operator needs.
    static constexpr unsigned int kChain = 64;
    const bool any = m_Type == EXP_OR;
    const BZynExpression* chain[kChain];
    unsigned int n = 0;
    for (const BZynExpression* node = this;;) {
        chain[n++] = node;
        const BZynExpression* left = node->m_pChildren[0];
        if (n == kChain || !left || depth + n - 1 >= MAX_EVALUATION_DEPTH || left->m_Type != m_Type) break;
        node = left;
    }
    bool rowRead = false;
    float minoRow = 0.0f;
    auto operand = [&](const BZynExpression* node, unsigned int index, unsigned int at) {
        const BZynExpression* child = node->m_pChildren[index];
        if (!child || at >= MAX_EVALUATION_DEPTH) return 0.0f;
        if (child->m_Type == EXP_CONSTANT) return child->m_Constant;
        // A comparison of a mino's row with a constant ("Mino.Y = 15") at once.
        if (child->m_Type == EXP_EQUAL && at + 1 < MAX_EVALUATION_DEPTH) {
            const BZynExpression* left = child->m_pChildren[0];
            const BZynExpression* right = child->m_pChildren[1];
            if (left && right && left->m_Type == EXP_MINO_Y && right->m_Type == EXP_CONSTANT) {
                // Evaluation changes nothing: the row is read once for the chain.
                if (!rowRead) {
                    rowRead = true;
                    uint8_t column = 0, row = 0;
                    int minoType = -1;
                    minoRow = well.GetCurrentMino(column, row, minoType)
                                  ? static_cast<float>(static_cast<int>(well.GetRowCount()) - 1 - row)
                                  : 0.0f;
                }
                return Truth(minoRow == right->m_Constant);
            }
        }
        return child->EvaluateAt(well, at + 1);
    };
    float value = operand(chain[n - 1], 0, depth + n - 1);
    for (unsigned int k = n; k-- > 0;) {
        // Decided by the left operand: every node above gives the same.
        if (any ? value != 0.0f : value == 0.0f) return any ? 1.0f : 0.0f;
        value = Truth(operand(chain[k], 1, depth + k) != 0.0f);
    }
    return value;
}

float BZynExpression::EvaluateAt(const IZynExpressionContext& well, unsigned int depth) const {
    const int kind = m_Type;
    if (kind <= EXP_NONE) return 0.0f;
    if (kind <= EXP_LAST_PROPERTY) return well.GetProperties().GetValue(m_Type);

    if (kind >= EXP_MINO_X && kind <= EXP_MINO_ID) {
        uint8_t column = 0;
        uint8_t row = 0;
        int minoType = -1;
        if (!well.GetCurrentMino(column, row, minoType)) return 0.0f;
        if (kind == EXP_MINO_X) return static_cast<float>(column);
        if (kind == EXP_MINO_Y) return static_cast<float>(static_cast<int>(well.GetRowCount()) - 1 - row);
        if (kind == EXP_MINO_ID) return static_cast<float>(minoType);
        return well.GetMinoTypes().GetDataVal(static_cast<uint32_t>(minoType),
                                              static_cast<uint32_t>(kind - EXP_MINO_D0));
    }

    // A child's value; a missing child, or one too deep, reads as 0.0.
    auto child = [&](unsigned int index) {
        const BZynExpression* node = m_pChildren[index];
        if (!node || depth >= MAX_EVALUATION_DEPTH) return 0.0f;
        // A constant or a mino's row is read here.
        if (node->m_Type == EXP_CONSTANT) return node->m_Constant;
        if (node->m_Type == EXP_MINO_Y) {
            uint8_t column = 0, row = 0;
            int minoType = -1;
            if (!well.GetCurrentMino(column, row, minoType)) return 0.0f;
            return static_cast<float>(static_cast<int>(well.GetRowCount()) - 1 - row);
        }
        return node->EvaluateAt(well, depth + 1);
    };

    switch (kind) {
        case EXP_PIECE_X:
            return static_cast<float>(well.GetActivePiece().position.x);
        case EXP_PIECE_Y:
            return static_cast<float>(static_cast<int>(well.GetRowCount()) - 1 -
                                      well.GetActivePiece().position.y);
        case EXP_PIECE_DIR:
            return static_cast<float>(static_cast<uint32_t>(well.GetActivePiece().rotation));
        case EXP_PIECE_ID:
            return static_cast<float>(well.GetTetraminoTypes().GetPieceID(well.GetActivePiece().pieceType));
        case EXP_CONSTANT:
            return m_Constant;
        case EXP_RANDOM:
            return static_cast<float>(static_cast<double>(s_Random.Rand(-1)) /
                                      static_cast<double>(s_RandomMaxVal));

        case EXP_NEGATE:
            return -child(0);
        case EXP_NOT:
            return Truth(child(0) == 0.0f);
        case EXP_TRUNCATE:
            return static_cast<float>(ZynFloatToInt(child(0)));
        case EXP_ABS:
            return std::fabs(child(0));

        case EXP_AND:
        case EXP_OR:
            return EvaluateChain(well, depth);
        case EXP_CONDITIONAL:
            return child(0) != 0.0f ? child(1) : child(2);
        default:
            break;
    }

    if (kind < EXP_MULTIPLY || kind > EXP_NOT_EQUAL) return 0.0f;
    // Binary operators take the right operand first; only the draws of "X" show the order.
    const float right = child(1);
    const float left = child(0);
    switch (kind) {
        case EXP_MULTIPLY:
            return left * right;
        case EXP_DIVIDE:
            return left / right;
        case EXP_INT_DIVIDE:
            return static_cast<float>(ZynFloatToInt(left / right));
        case EXP_MODULO: {
            const int32_t a = ZynFloatToInt(left);
            const int32_t b = ZynFloatToInt(right);
            // No remainder by 0, nor of the one quotient that does not fit 32 bits.
            if (b == 0 || (a == INT32_MIN && b == -1)) return 0.0f;
            return static_cast<float>(a % b);
        }
        case EXP_POWER:
            return static_cast<float>(std::pow(static_cast<double>(left), static_cast<double>(right)));
        case EXP_ADD:
            return left + right;
        case EXP_SUBTRACT:
            return left - right;
        case EXP_LESS:
            return Truth(left < right);
        case EXP_GREATER:
            return Truth(left > right);
        case EXP_LESS_EQUAL:
            return Truth(left <= right);
        case EXP_GREATER_EQUAL:
            return Truth(left >= right);
        case EXP_EQUAL:
            return Truth(left == right);
        default:  // EXP_NOT_EQUAL
            return Truth(left != right);
    }
}
