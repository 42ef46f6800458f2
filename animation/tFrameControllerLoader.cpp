/*
 * Turns one frame-controller chunk into a controller object bound to entities already in the
 * store. LoadObject reads the name, version and type code, then either LoadFC or a registered
 * handler carries on from the same file position, so the fields must be read in exactly the order
 * they were written. LoadFC reads two more names, looks them up through FindIn and connects
 * whatever it finds to a new controller. Handlers are held by reference from AddHandler until the
 * destructor, and are asked in the order they were added.
 */
#include "tFrameControllerLoader.h"

#include <new>

#include "tCamera.h"
#include "tCameraAnimation.h"
#include "tChunkFile.h"
#include "tEffect.h"
#include "tExpressionAnimation.h"
#include "tExpressionMixer.h"
#include "tFile.h"
#include "tLight.h"
#include "tLightAnimation.h"
#include "tTextureAnimation.h"
#include "tVisibilityAnimation.h"
#include "Scenegraph.h"

namespace {

// Looks an entity up by the UID of its name and returns it as a T. A null store gives null, so a
// non-null result also proves that the store exists.
template <class T>
T* FindIn(tEntityStore* store, const char* name) {
    tSafeEntityCaster<T> caster;
    return store ? tSafeEntityCaster<T>::As(store->Find(caster, tEntity::MakeUID(name))) : nullptr;
}

}  // namespace

tFrameControllerLoader::~tFrameControllerLoader() {
    // Releases one reference for each filled entry, which matches the AddRef in AddHandler. A
    // handler added twice fills two entries and is released twice.
    for (Handler*& handler : handlers) {
        if (handler) handler->Release();
        handler = nullptr;
    }
}

void tFrameControllerLoader::AddHandler(Handler* handler) {
    if (!handler) return;
    // Entries fill from the front and are not emptied before destruction, so the order of adding
    // is the order of asking in LoadObject.
    for (Handler*& entry : handlers) {
        if (entry) continue;
        handler->AddRef();
        entry = handler;
        return;
    }
}

bool tFrameControllerLoader::CheckFC(unsigned int type) {
    // The signed view makes codes from 0x80000000 up negative, so they fail both ranges. For
    // example, 0xFFFFFFFF becomes -1. Codes 0 and 9 to 12 fail too and go to the handlers.
    const int code = static_cast<int>(type);
    return (code >= 1 && code <= 8) || (code >= 13 && code <= 15);
}

tEntity* tFrameControllerLoader::LoadObject(tChunkFile* file, tEntityStore* store) {
    if (!file) return nullptr;
    char name[tChunkFile::STRING_BUFFER_SIZE];
    file->GetString(name);
    const unsigned int version = file->GetFile()->GetDWord();
    const unsigned int type = file->GetFile()->GetDWord();
    // A built-in code is settled here. If LoadFC returns null the handlers are not asked and
    // status stays as it was.
    if (CheckFC(type)) return LoadFC(name, version, type, file, store);
    for (Handler* handler : handlers) {
        // The first handler that accepts the type decides the result. If its LoadFC fails, status
        // becomes LOAD_ERROR and the later handlers are not tried.
        if (!handler || !handler->CheckFC(type)) continue;
        tFrameController* controller = handler->LoadFC(name, version, type, file, store);
        if (!controller) status = LOAD_ERROR;
        return controller;
    }
    return nullptr;
}

tFrameController* tFrameControllerLoader::LoadFC(char* name, unsigned int, unsigned int type, tChunkFile* file,
                                                 tEntityStore* store) {
    char target[tChunkFile::STRING_BUFFER_SIZE];
    char animation[tChunkFile::STRING_BUFFER_SIZE];
    // Both names are read before the switch, even for types that use only one of them, because the
    // chunk holds both. The effect type ignores the animation name, and the visibility and texture
    // types ignore the target name.
    file->GetString(target);
    file->GetString(animation);
    switch (type) {
    case CAMERA_CONTROLLER: {
        tCameraAnimationController* controller = new (std::nothrow) tCameraAnimationController();
        if (!controller) return nullptr;
        controller->SetName(name);
        controller->SetCamera(FindIn<tVectorCamera>(store, target));
        // A missing animation is not a failure: the controller is still returned, without one. The
        // same holds for the other types that look up an animation.
        if (tCameraAnimation* a = FindIn<tCameraAnimation>(store, animation)) controller->SetAnimation(a);
        return controller;
    }
    case EXPRESSION_CONTROLLER: {
        tExpressionAnimationController* controller = new (std::nothrow) tExpressionAnimationController();
        if (!controller) return nullptr;
        controller->SetName(name);
        tExpressionMixer* mixer = FindIn<tExpressionMixer>(store, target);
        if (!mixer) {
            controller->Release();  // nobody holds it yet
            return nullptr;
        }
        controller->SetTarget(mixer);
        if (tExpressionAnimation* a = FindIn<tExpressionAnimation>(store, animation)) controller->SetAnimation(a);
        return controller;
    }
    case LIGHT_CONTROLLER: {
        tLightAnimationController* controller = new (std::nothrow) tLightAnimationController();
        if (!controller) return nullptr;
        controller->SetName(name);
        // A light not found leaves the controller animating the ambient light.
        controller->SetLight(FindIn<tLight>(store, target));
        if (tLightAnimation* a = FindIn<tLightAnimation>(store, animation)) controller->SetAnimation(a);
        return controller;
    }
    case VISIBILITY_CONTROLLER: {
        tVisibilityAnimationController* controller = new (std::nothrow) tVisibilityAnimationController();
        if (!controller) return nullptr;
        controller->SetName(name);
        // The drawable comes from the scene UID inside the animation, so without the animation
        // there is nothing to attach. Using store directly is valid here because FindIn has
        // already found something in it.
        if (tVisibilityAnimation* a = FindIn<tVisibilityAnimation>(store, animation)) {
            tSafeEntityCaster<Scenegraph::Scenegraph> isScene;
            controller->SetDrawable(
                tSafeEntityCaster<Scenegraph::Scenegraph>::As(store->Find(isScene, a->GetSceneUID())));
            controller->SetAnimation(a);
        }
        return controller;
    }
    case COMPOSITE_VISIBILITY_CONTROLLER: {
        auto* controller = new (std::nothrow) tCompDrawVisibilityAnimationController();
        if (!controller) return nullptr;
        controller->SetName(name);
        if (tVisibilityAnimation* a = FindIn<tVisibilityAnimation>(store, animation)) {
            tSafeEntityCaster<tCompositeDrawable> isComposite;
            controller->SetDrawable(tSafeEntityCaster<tCompositeDrawable>::As(store->Find(isComposite, a->GetSceneUID())));
            controller->SetAnimation(a);
        }
        return controller;
    }
    case TEXTURE_CONTROLLER: {
        tTextureAnimationController* controller = new (std::nothrow) tTextureAnimationController();
        if (!controller) return nullptr;
        controller->SetName(name);
        // The shader is taken from the animation rather than looked up by the target name, so a
        // missing animation leaves the shader unset as well.
        if (tTextureAnimation* a = FindIn<tTextureAnimation>(store, animation)) {
            controller->SetAnimation(a);
            controller->SetShader(a->GetShader());
        }
        return controller;
    }
    case EFFECT_CONTROLLER: {
        // The effect is looked up first: without it no controller is built.
        tEffect* effect = FindIn<tEffect>(store, target);
        if (!effect) return nullptr;
        tEffectController* controller = new (std::nothrow) tEffectController();
        if (!controller) return nullptr;
        controller->SetName(name);
        controller->SetEffect(effect);
        return controller;
    }
    default:
        break;
    }
    // Type 7 builds nothing. The other built-in types build the controllers of the pose (4, 5,
    // 14) animations, which are read here once their classes exist; until then no object.
    return nullptr;
}
