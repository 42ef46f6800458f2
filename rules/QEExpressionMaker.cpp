// Expression nodes for the parser.
#include "QEExpressionMaker.h"

QEExpr QEExpressionMaker::Make(EZynExpType type, float constant, QEExpr child0, QEExpr child1, QEExpr child2) {
    BZynExpression* node = new BZynExpression;
    if (!node) {
        Free(child0);
        Free(child1);
        Free(child2);
        return nullptr;
    }
    node->SetType(type);
    node->SetConstant(constant);
    // Handles are only recast pointers, so Tree recovers each child for its slot: 0 left, 1 right,
    // 2 the third operand of a conditional.
    node->SetChild(Tree(child0), 0);
    node->SetChild(Tree(child1), 1);
    node->SetChild(Tree(child2), 2);
    return Handle(node);
}
