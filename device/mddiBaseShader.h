// The base of every shader: the registry of shader types, parameters set by code through the
// class's tables, and the identity numbers by which the context notices that a shader must be
// applied again.
#pragma once
#include <cstdint>

#include "mddiShader.h"

class mddiRenderContext;

class mddiBaseShader : public mddiShader {
public:
    // Makes a shader of a registered type for a context.
    typedef mddiBaseShader* (*Factory)(mddiRenderContext* context, const char* type, const char* auxiliary);

    // One parameter a class takes by code: the code word and the class's own setter (a member of
    // the derived class, converted). A table ends with an entry whose code is 0.
    template <class V>
    struct Parameter {
        unsigned int code;
        void (mddiBaseShader::*set)(V value);
    };
    typedef Parameter<mddiTexture*> TextureParameter;
    typedef Parameter<int> IntParameter;
    typedef Parameter<float> FloatParameter;
    typedef Parameter<mddiColour> ColourParameter;
    typedef Parameter<const mddiVector&> VectorParameter;
    typedef Parameter<const mddiMatrix&> MatrixParameter;

    static constexpr int MAX_TYPES = 16;
    static constexpr int MAX_NAME = 63;

    // Registers a type under the next free entry: the name (cut to 63 characters), its factory
    // and its default auxiliary name (may be null). Refused when all 16 entries are taken.
    static void InstallShader(const char* name, Factory factory, const char* auxiliary);
    // A new shader of the type whose name matches exactly (its factory gets the entry's default
    // auxiliary name if it has one, else the one given); for a name no entry has, entry 0's
    // factory with the given auxiliary name. Null when no type is installed.
    static mddiBaseShader* AllocateShader(mddiRenderContext* context, const char* type,
                                          const char* auxiliary);
    static int GetInstalledCount() { return s_Count; }

    // Slots 5-10: the entry with the code in the class's table of that kind gets the value, and
    // the shader a new identity number; false (and no change) for a code not in the table.
    bool SetTexture(unsigned int id, mddiTexture* texture) override;
    bool SetInt(unsigned int id, int value) override;
    bool SetFloat(unsigned int id, float value) override;
    bool SetColour(unsigned int id, mddiColour value) override;
    bool SetVector(unsigned int id, const mddiVector& value) override;
    bool SetMatrix(unsigned int id, const mddiMatrix& value) override;

    virtual int GetPasses() = 0;         // 11
    virtual void SetPass(int pass) = 0;  // 12
    virtual void PreRender() {}          // 13
    virtual void PostRender() {}         // 14
    // Slots 15-20: the class's parameter tables; the base has none.
    virtual const TextureParameter* GetTextureTable() { return nullptr; }
    virtual const IntParameter* GetIntTable() { return nullptr; }
    virtual const FloatParameter* GetFloatTable() { return nullptr; }
    virtual const ColourParameter* GetColourTable() { return nullptr; }
    virtual const VectorParameter* GetVectorTable() { return nullptr; }
    virtual const MatrixParameter* GetMatrixTable() { return nullptr; }

    uint32_t GetUID() const { return m_UID; }

    // The shader last applied to the hardware and its identity number (0xFFFFFFFF: none).
    static mddiBaseShader* lastShader;
    static uint32_t currentUID;

protected:
    // Takes the next identity number.
    mddiBaseShader();
    // Forgets the shader if it is the one last applied.
    ~mddiBaseShader() override;

    void NewUID() { m_UID = s_NewUID++; }

private:
    template <class V>
    bool Set(const Parameter<V>* table, unsigned int id, V value);

    struct Type {
        char name[MAX_NAME + 1];
        Factory factory;
        const char* auxiliary;
    };
    static Type s_Types[MAX_TYPES];
    static int s_Count;
    static uint32_t s_NewUID;

    uint32_t m_UID;
};
