// The loader of frame-controller chunks (0x4520). A chunk names the controller, gives a version
// and a type code, then fields of the type's own:
//   string name, u32 version, u32 type, [built-in types: string target name, string animation name]
// The built-in types (1 to 8 and 13 to 15) are read here; other types go to the handlers
// registered with AddHandler, asked in order (the scene-graph transform controller registers
// one). A chunk whose type nobody takes, or whose controller cannot be built, yields no object.
#pragma once
#include <cstdint>

#include "tFileHandler.h"
#include "tFrameController.h"

class tChunkFile;

class tFrameControllerLoader : public tSimpleChunkHandler {
public:
    static constexpr uint32_t CHUNK_ID = 0x4520;
    static constexpr int MAX_HANDLERS = 4;

    // Reads the controllers of type codes the loader does not know itself.
    class Handler : public tRefCounted {
    public:
        virtual bool CheckFC(unsigned int type) = 0;
        // A new controller (count 0) named `name`, read from the rest of the chunk; null when
        // it cannot be built.
        virtual tFrameController* LoadFC(char* name, unsigned int version, unsigned int type, tChunkFile* file,
                                         tEntityStore* store) = 0;
    };

    // Built-in types: a camera animation on the camera of the target name (1), an expression
    // animation on the expression mixer of the target name (2; no mixer, no controller), a light
    // animation on the light of the target name or, when it is not found, on the ambient light
    // (3), a visibility animation on the scene graph it names (6), a texture animation on its
    // shader (8), an effect found by the target name (13), and a visibility animation on the
    // composite drawable it names (15).
    static constexpr unsigned int CAMERA_CONTROLLER = 1;
    static constexpr unsigned int EXPRESSION_CONTROLLER = 2;
    static constexpr unsigned int LIGHT_CONTROLLER = 3;
    static constexpr unsigned int VISIBILITY_CONTROLLER = 6;
    static constexpr unsigned int TEXTURE_CONTROLLER = 8;
    static constexpr unsigned int EFFECT_CONTROLLER = 13;
    static constexpr unsigned int COMPOSITE_VISIBILITY_CONTROLLER = 15;

    tFrameControllerLoader() : tSimpleChunkHandler(CHUNK_ID) {}
    // Releases the handlers.
    ~tFrameControllerLoader() override;

    // One controller from the current chunk (count 0), or null.
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
    // True for the built-in type codes 1 to 8 and 13 to 15.
    virtual bool CheckFC(unsigned int type);
    // The controller of a built-in type: reads the target and animation names, looks them up in
    // the store and builds the type's controller, named `name`.
    virtual tFrameController* LoadFC(char* name, unsigned int version, unsigned int type, tChunkFile* file,
                                     tEntityStore* store);

    // Into the first empty entry, with a reference; with all four taken the handler is not kept.
    void AddHandler(Handler* handler);
    Handler* GetHandler(int index) const { return index >= 0 && index < MAX_HANDLERS ? handlers[index] : nullptr; }

private:
    Handler* handlers[MAX_HANDLERS] = {};
};
