// One node of a rule-script expression tree, evaluated afresh against a well each time the
// engine needs the value. A node owns its children. Evaluation never changes the well; its only
// side effect is drawing from the program-wide random sequence of "X".
#pragma once
#include <cstdint>

#include "BUtlRandomSequence.h"
#include "EZynExpType.h"
#include "IZynExpressionContext.h"
#include "guMemory.h"

class BZynExpression {
public:
    GU_MEMORY_CLASS_OPERATORS

    static constexpr unsigned int CHILD_COUNT = 3;
    // Nodes nested deeper than this read as 0.0, so no tree can exhaust the stack; the parser
    // keeps its trees far shallower.
    static constexpr unsigned int MAX_EVALUATION_DEPTH = 1024;

    BZynExpression() = default;
    // Destroys the whole subtree, without recursion.
    ~BZynExpression();
    BZynExpression(const BZynExpression&) = delete;
    BZynExpression& operator=(const BZynExpression&) = delete;

    void SetType(EZynExpType kind) { m_Type = kind; }
    void SetConstant(float value) { m_Constant = value; }
    // Index 0-2: destroys the child held there and takes ownership of the new one (which may be
    // null). A larger index changes nothing and gives false.
    bool SetChild(BZynExpression* child, unsigned int index);

    EZynExpType GetType() const { return m_Type; }
    float GetConstant() const { return m_Constant; }
    // Null for an index above 2 or an empty place.
    const BZynExpression* GetChild(unsigned int index) const {
        return index < CHILD_COUNT ? m_pChildren[index] : nullptr;
    }

    // The value of the subtree for that well. A missing operand reads as 0.0, as does any kind
    // that computes nothing.
    float Evaluate(const IZynExpressionContext& well) const;

    // The sequence "X" draws from: shared by every well and player, never seeded again, so it
    // runs on across games.
    static BUtlRandomSequence s_Random;
    static constexpr uint32_t s_RandomMaxVal = 4294967295u;

private:
    // Frees a detached subtree without recursion.
    static void DestroyTree(BZynExpression* root);
    float EvaluateAt(const IZynExpressionContext& well, unsigned int depth) const;
    // An "&" or "|" node and the nodes of its kind nested to its left.
    float EvaluateChain(const IZynExpressionContext& well, unsigned int depth) const;

    BZynExpression* m_pChildren[CHILD_COUNT] = {};
    float m_Constant = 0.0f;
    EZynExpType m_Type = EXP_NONE;
};
