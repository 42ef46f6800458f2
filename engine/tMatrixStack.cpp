/*
 * Passes each stack operation on to one render context under one matrix type; the matrices stay in
 * the context and no copy is held here. Rotations, translations and scales are first built in a
 * shared scratch matrix and then go through Multiply, so they all combine with the top in the same
 * way.
 */
#include "tMatrixStack.h"

#include "mddiBaseContext.h"
#include "mddiRenderContext.h"

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;

Matrix tMddiMatrixStack::tmp;
Vector tMddiMatrixStack::tmpv;

// Building a stack resets the context's current top for this type to the identity, so the context
// must not be null.
tMddiMatrixStack::tMddiMatrixStack(mddiRenderContext* context, mddiMatrixType type)
    : renderContext(context), matrixType(type), levels(dynamic_cast<mddiBaseContext*>(context)) {
    LoadIdentity();
}

void tMddiMatrixStack::Load(const Matrix& matrix) { renderContext->LoadMatrix(matrixType, &matrix); }
void tMddiMatrixStack::LoadIdentity() { renderContext->IdentityMatrix(matrixType); }
void tMddiMatrixStack::Push() { renderContext->PushMatrix(matrixType); }
void tMddiMatrixStack::Pop() { renderContext->PopMatrix(matrixType); }
void tMddiMatrixStack::Multiply(const Matrix& matrix) { renderContext->MultMatrix(matrixType, &matrix); }

void tMddiMatrixStack::RotateX(float angle) {
    // The scratch matrix still holds the last operation's values, from whichever stack, so it is
    // reset first.
    tmp.Identity();
    tmp.FillRotateX(angle);
    Multiply(tmp);
}

void tMddiMatrixStack::RotateY(float angle) {
    tmp.Identity();
    tmp.FillRotateY(angle);
    Multiply(tmp);
}

void tMddiMatrixStack::RotateZ(float angle) {
    tmp.Identity();
    tmp.FillRotateZ(angle);
    Multiply(tmp);
}

void tMddiMatrixStack::RotateXYZ(float x, float y, float z) {
    tmp.Identity();
    tmp.FillRotateXYZ(x, y, z);
    Multiply(tmp);
}

void tMddiMatrixStack::RotateYZX(float x, float y, float z) {
    tmp.Identity();
    tmp.FillRotateYZX(x, y, z);
    Multiply(tmp);
}

void tMddiMatrixStack::Translate(const Vector& v) {
    tmp.Identity();
    tmp.FillTranslate(v);
    Multiply(tmp);
}

void tMddiMatrixStack::Translate(float x, float y, float z) {
    // The vector has a scratch value of its own because the overload called next overwrites tmp.
    tmpv = Vector(x, y, z);
    Translate(tmpv);
}

void tMddiMatrixStack::Scale(float x, float y, float z) {
    tmp.Identity();
    tmp.FillScale(x, y, z);
    Multiply(tmp);
}

void tMddiMatrixStack::Scale(const Vector& v) { Scale(v.x, v.y, v.z); }
void tMddiMatrixStack::Scale(float s) { Scale(s, s, s); }

Matrix* tMddiMatrixStack::GetMatrix() { return renderContext->GetMatrix(matrixType); }

bool tMddiMatrixStack::PushChecked() {
    if (!levels) return tMatrixStack::PushChecked();
    // A refused push leaves the level as it was: 3 before and 3 after gives false, 3 and then 4
    // gives true.
    const int before = levels->GetMatrixLevel(matrixType);
    renderContext->PushMatrix(matrixType);
    return levels->GetMatrixLevel(matrixType) != before;
}

void tMddiMatrixStack::TransformVector(Vector& in, Vector* out) {
    // With no top or no out, nothing is written.
    if (const Matrix* top = GetMatrix(); top && out) top->Transform(in, out);
}
