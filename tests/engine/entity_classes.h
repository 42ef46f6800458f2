// Small entity classes for store tests: a camera with a derived vector camera, a light, and a
// texture and shader that can share a name.
#pragma once
#include "tEntity.h"

namespace entity_test {

// Counts destructions, so tests see when the last reference went.
struct Counted : tEntity {
    explicit Counted(int* destroyed = nullptr) : destroyed(destroyed) {}
    ~Counted() override {
        if (destroyed) ++*destroyed;
    }
    int* destroyed;
};

struct Camera : Counted {
    using Counted::Counted;
};
struct VectorCamera final : Camera {
    using Camera::Camera;
};
struct Light final : Counted {
    using Counted::Counted;
};
struct Texture final : Counted {
    using Counted::Counted;
};
struct Shader final : Counted {
    using Counted::Counted;
};

// An entity with the given UID.
template <class T>
T* Make(uint64_t uid, int* destroyed = nullptr) {
    T* entity = new T(destroyed);
    entity->SetUID(uid);
    return entity;
}

}  // namespace entity_test
