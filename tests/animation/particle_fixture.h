// Particle tests: channels from keys, pools of particles placed by hand, and a scene-file load
// of particle chunks through the force and collision loaders into an inventory, with the debug
// log's output.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/report_capture.h"
#include "particle_scenes.h"
#include "scene_writer.h"
#include "tFile.h"
#include "tInventory.h"
#include "tM3DFileHandler.h"
#include "tParticle.h"
#include "tParticleCollisionLoader.h"
#include "tParticleFloatChannel.h"
#include "tParticleForceLoader.h"
#include "tParticle_control.h"

namespace particle_test {

typedef OrvanicMathLibrary::Vector Vector;
typedef OrvanicMathLibrary::Vector4 Vector4;
typedef OrvanicMathLibrary::Matrix Matrix;

// Every case starts from fresh draws and no records allocated, and leaves no limit behind.
class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { Fresh(); }
    static void Fresh() {
        tParticleControlReset();
        tParticleArray::maxGlobalNumParticles = 0;
    }
};

// A channel of the keys in ordinary memory.
inline tParticleFloatChannel* Channel(const std::vector<std::pair<int, float>>& keys) {
    auto* channel = new tParticleFloatChannel(static_cast<int>(keys.size()), false);
    for (size_t i = 0; i < keys.size(); ++i)
        channel->SetValueOnFrame(static_cast<int>(i), keys[i].first, keys[i].second);
    return channel;
}
inline tParticleFloatChannel* Constant(float value) { return Channel({{0, value}}); }

// A point pool (held by the test) with one live particle per entry, at rest at the position
// given (previous position the same), weight 1, size 0.
class Pool {
public:
    explicit Pool(const std::vector<Vector>& positions, int capacity = -1) : pool(new tPointParticleArray()) {
        pool->AddRef();
        pool->CreateParticles(capacity < 0 ? static_cast<int>(positions.size()) : capacity);
        for (const Vector& p : positions) {
            tParticle* particle = pool->BirthParticle();
            particle->position = particle->previousPosition = p;
            particle->velocity = Vector();
            particle->size = 0.0f;
        }
    }
    ~Pool() { pool->Release(); }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    tParticle& operator[](int i) const { return *pool->GetActive()[i]; }
    tParticleArray* get() const { return pool; }

private:
    tPointParticleArray* pool;
};

inline void ExpectVectorNear(const Vector& actual, const Vector& expected, float tolerance, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline void ExpectPlaneNear(const Vector4& actual, const Vector4& expected, float tolerance, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what;
}

// Loads scenes of particle chunks through a scene-file handler with the force and collision
// loaders into an inventory; the debug log's output lands in Log().
class ParticleLoad {
public:
    ParticleLoad() : handler(new tM3DFileHandler(8)), inventory(new tInventory()) {
        handler->AddRef();
        inventory->AddRef();
        handler->AddHandler(new tParticleForceLoader());
        handler->AddHandler(new tParticlePointForceLoader());
        handler->AddHandler(new tParticlePlaneForceLoader());
        handler->AddHandler(new tParticleCollisionLoader());
        handler->AddHandler(new tParticlePlaneCollisionLoader());
    }
    ~ParticleLoad() {
        inventory->Release();
        handler->Release();
    }
    ParticleLoad(const ParticleLoad&) = delete;
    ParticleLoad& operator=(const ParticleLoad&) = delete;

    tLoadStatus Load(std::vector<zvtools::SceneChunk> chunks, zvtools::ByteOrder order = zvtools::ByteOrder::Big) {
        zvtools::SceneChunk root;
        for (zvtools::SceneChunk& chunk : chunks) root.Add(std::move(chunk));
        const std::string bytes = zvtools::WriteScene(root, {.order = order});
        auto* copy = new unsigned char[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        tFile* file = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
        file->AddRef();
        const tLoadStatus status = handler->Load(file, inventory);
        file->Release();
        log += capture.Take();
        return status;
    }

    template <class T>
    T* Find(const std::string& name) {
        tSafeEntityCaster<T> caster;
        return tSafeEntityCaster<T>::As(inventory->Find(caster, tEntity::MakeUID(name.c_str())));
    }

    const std::string& Log() const { return log; }

private:
    ReportCapture capture;
    tM3DFileHandler* handler;
    tInventory* inventory;
    std::string log;
};

inline const zvtools::ByteOrder kOrders[] = {zvtools::ByteOrder::Big, zvtools::ByteOrder::Little};
inline const char* OrderName(zvtools::ByteOrder order) {
    return order == zvtools::ByteOrder::Big ? "big-endian" : "little-endian";
}

}  // namespace particle_test
