// The engine's matrix stack: drawing code places objects by pushing, multiplying and popping the
// current object-to-camera matrix. Matrices act on row vectors: Multiply(M) puts M in front of the
// top, so M acts first, in the object's own space.
#pragma once
#include "math/orvMathVector.h"
#include "mddiTypes.h"

class mddiBaseContext;
class mddiRenderContext;

class tMatrixStack {
public:
    typedef OrvanicMathLibrary::Matrix Matrix;
    typedef OrvanicMathLibrary::Vector Vector;

    virtual ~tMatrixStack() {}
    virtual void Load(const Matrix& matrix) = 0;
    virtual void LoadIdentity() = 0;
    virtual void Push() = 0;
    virtual void Pop() = 0;
    virtual void Multiply(const Matrix& matrix) = 0;
    virtual void RotateX(float angle) = 0;
    virtual void RotateY(float angle) = 0;
    virtual void RotateZ(float angle) = 0;
    virtual void RotateXYZ(float x, float y, float z) = 0;
    virtual void RotateYZX(float x, float y, float z) = 0;
    virtual void Translate(const Vector& v) = 0;
    virtual void Translate(float x, float y, float z) = 0;
    virtual void Scale(float x, float y, float z) = 0;
    virtual void Scale(const Vector& v) = 0;
    virtual void Scale(float s) = 0;
    // The current top.
    virtual Matrix* GetMatrix() = 0;
    // out = in as a point through the current top.
    virtual void TransformVector(Vector& in, Vector* out) = 0;
    // Pushes; false when the push was refused (a full stack keeps its top where it was). Here by
    // the top before and after; a stack that knows its level answers without GetMatrix.
    virtual bool PushChecked() {
        const Matrix* before = GetMatrix();
        Push();
        return GetMatrix() != before;
    }
};

namespace m3d {

// Pushes the stack; false when the push was refused (a full stack keeps its top where it was).
// Drawing code checks its pushes, so that it neither draws at the wrong level nor pops what it
// did not push.
inline bool PushAccepted(tMatrixStack* stack) {
    return stack->PushChecked();
}

}  // namespace m3d

// The stack of one matrix type of the device's render context (whose stack guards its depth).
class tMddiMatrixStack : public tMatrixStack {
public:
    // Starts from the identity.
    tMddiMatrixStack(mddiRenderContext* renderContext, mddiMatrixType matrixType);

    void Load(const Matrix& matrix) override;
    void LoadIdentity() override;
    void Push() override;
    void Pop() override;
    void Multiply(const Matrix& matrix) override;
    void RotateX(float angle) override;
    void RotateY(float angle) override;
    void RotateZ(float angle) override;
    void RotateXYZ(float x, float y, float z) override;
    void RotateYZX(float x, float y, float z) override;
    void Translate(const Vector& v) override;
    void Translate(float x, float y, float z) override;
    void Scale(float x, float y, float z) override;
    void Scale(const Vector& v) override;
    void Scale(float s) override;
    Matrix* GetMatrix() override;
    void TransformVector(Vector& in, Vector* out) override;
    // Over the base render context: its level before and after the push.
    bool PushChecked() override;

private:
    // Scratch values shared by every stack (all drawing runs on one thread at a time).
    static Matrix tmp;
    static Vector tmpv;

    mddiRenderContext* renderContext;
    mddiMatrixType matrixType;
    // The render context as the base context whose stacks it keeps, or null for another kind.
    mddiBaseContext* levels;
};
