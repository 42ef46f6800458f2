// Shader registry, by-code parameters and identity numbers.
#include "mddiBaseShader.h"

#include <cstring>

// Registered types sit in a fixed table that AllocateShader searches by name, while the setters
// share one template that finds a code in the derived class's table and calls the setter stored
// there. One counter serves every shader, so construction and each successful set take a number
// not used before, until 32 bits wrap.
mddiBaseShader::Type mddiBaseShader::s_Types[MAX_TYPES] = {};
int mddiBaseShader::s_Count = 0;
uint32_t mddiBaseShader::s_NewUID = 0;
mddiBaseShader* mddiBaseShader::lastShader = nullptr;
uint32_t mddiBaseShader::currentUID = 0xFFFFFFFFu;

mddiBaseShader::mddiBaseShader() : m_UID(s_NewUID++) {}

mddiBaseShader::~mddiBaseShader() {
    // Otherwise the static would point at freed memory, and a new shader placed at that address
    // would pass for the one last applied.
    if (lastShader == this) lastShader = nullptr;
}

void mddiBaseShader::InstallShader(const char* name, Factory factory, const char* auxiliary) {
    if (s_Count >= MAX_TYPES || !name) return;
    Type& t = s_Types[s_Count++];
    std::strncpy(t.name, name, MAX_NAME);
    // strncpy writes no terminator when the name has 63 characters or more.
    t.name[MAX_NAME] = '\0';
    t.factory = factory;
    // Only the pointer is kept, so the string must outlive the table.
    t.auxiliary = auxiliary;
}

mddiBaseShader* mddiBaseShader::AllocateShader(mddiRenderContext* context, const char* type,
                                               const char* auxiliary) {
    if (s_Count == 0) return nullptr;
    // A null type skips the search and gets entry 0; among duplicate names the earliest entry
    // wins.
    for (int i = 0; type && i < s_Count; ++i) {
        const Type& t = s_Types[i];
        if (std::strcmp(t.name, type) != 0) continue;
        return t.factory ? t.factory(context, type, t.auxiliary ? t.auxiliary : auxiliary) : nullptr;
    }
    return s_Types[0].factory ? s_Types[0].factory(context, type, auxiliary) : nullptr;
}

template <class V>
bool mddiBaseShader::Set(const Parameter<V>* table, unsigned int id, V value) {
    if (!table) return false;
    for (; table->code != 0; ++table) {
        if (table->code != id) continue;
        (this->*(table->set))(value);
        NewUID();
        return true;
    }
    return false;
}

bool mddiBaseShader::SetTexture(unsigned int id, mddiTexture* texture) {
    return Set(GetTextureTable(), id, texture);
}
bool mddiBaseShader::SetInt(unsigned int id, int value) {
    return Set(GetIntTable(), id, value);
}
bool mddiBaseShader::SetFloat(unsigned int id, float value) {
    return Set(GetFloatTable(), id, value);
}
bool mddiBaseShader::SetColour(unsigned int id, mddiColour value) {
    return Set(GetColourTable(), id, value);
}
bool mddiBaseShader::SetVector(unsigned int id, const mddiVector& value) {
    // V is spelled out because deduction would give a plain mddiVector from the value but a const
    // reference from the table.
    return Set<const mddiVector&>(GetVectorTable(), id, value);
}
bool mddiBaseShader::SetMatrix(unsigned int id, const mddiMatrix& value) {
    return Set<const mddiMatrix&>(GetMatrixTable(), id, value);
}
