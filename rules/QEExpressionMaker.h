// The part of the well builder that makes expressions: the parser's expression handles are real
// expression trees, so a builder over a real well (or a test builder) can hand them on as they are.
#pragma once
#include "BZynExpression.h"
#include "QEBuilder.h"

class QEExpressionMaker {
public:
    // A node of that kind and constant owning the children; null (children destroyed) when its
    // memory could not be allocated.
    static QEExpr Make(EZynExpType type, float constant, QEExpr child0, QEExpr child1, QEExpr child2);
    // Destroys the whole tree.
    static void Free(QEExpr expression) { delete Tree(expression); }
    // The tree behind a handle; the caller that takes it owns it from then on.
    static BZynExpression* Tree(QEExpr expression) { return reinterpret_cast<BZynExpression*>(expression); }
    static QEExpr Handle(BZynExpression* tree) { return reinterpret_cast<QEExpr>(tree); }
};
