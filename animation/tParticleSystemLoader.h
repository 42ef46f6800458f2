// The particle-system chunk 0x15000 (u16, u32 and f32 in the file's byte order, strings a length
// byte and that many bytes): string name, u32 version, u32 numEmitters, f32 frame rate, s32
// numFrames, s32 lifeFrames, s32 preloadFrames, u16 cyclic, u16 sortEmitters; when numEmitters is
// above 0, sub-chunks 0x15401 point emitter, 0x15402 sprite emitter and 0x15F00 transform.
//   0x15401  u32 version, string name, string shader, u32 numBlendStates; sub-chunks generators
//            0x15140 point, 0x15141 plane, 0x15142 sphere; float channels 0x15214 speed, 0x15217
//            weight, 0x1521d opacity over life, 0x15219 colour variance, 0x1521b opacity,
//            0x1521c opacity variance; colour channels 0x15218 colour, 0x1521a colour over life;
//            0x15227 translation, 0x15228 rotation; 0x15400 base data; 0x15501 blend states
//   0x15400  u32 version, string name, u32 particle type, u16 motion mode; sub-chunks 0x15640
//            forces (u32 version, u32 n; sub-chunks 0x15641: u32 version, string name) and 0x15740
//            collisions (the same with 0x15741)
//   0x15501  u32 version, string name; float channels 0x15210 life, 0x15211 its variance, 0x15212
//            speed, 0x15213 its variance, 0x15215 weight, 0x15216 its variance, 0x15224
//            maxParticles, 0x15225 emission rate, 0x15226 gravity, 0x15229 drag
//   0x15402  u32 version, string name, u32 rotation mode, f32 initial angle, s32 frames per
//            texture frame, u32 texture frames, u32 numBlendStates; sub-chunks 0x15401 (the point
//            part), 0x15502 blend states, float channels 0x15220 size and 0x15223 spin over life
//   0x15502  u32 version, string name; sub-chunks 0x15501 (the point part), float channels
//            0x1521e size, 0x1521f its variance, 0x15221 spin, 0x15222 its variance
// The loader makes the template, stores an instance of the same name and gives the template back.
//
// The older chunk 0x2100 builds the same objects: string name, u32 version, u16 reserved, then the
// fields of 0x15000 from numEmitters on (numFrames 0 takes lifeFrames); sub-chunks 0x2102
// emitters only, so the transform stays identity and no emitter has forces or collisions.
//   0x2102  u32 version, string name, u32 particle type (2 a sprite emitter, others a point
//           emitter), u32 rotation mode, f32 initial angle, u32 reserved, f32 frames per texture
//           frame (truncated, at least 1), u32 texture frames (at least 1), string shader;
//           sub-chunks 0x2101 emission; float channels 0x211b size, 0x211c spin, 0x211d opacity,
//           0x211f size variance, 0x2120 spin variance, 0x2121 opacity variance, 0x2122 colour
//           variance, 0x2123 size, 0x2124 spin and 0x2125 opacity over life; colour channels
//           0x211e colour and 0x2126 colour over life
//   0x2101  u32 version, string name (the emitter's), u16 motion mode; float channels 0x2110
//           life, 0x2111 speed, 0x2112 weight, 0x2113-0x2115 their variances, 0x2117 speed and
//           0x2118 weight over life, 0x2119 maxParticles, 0x211a emission rate, 0x212b gravity;
//           generators 0x2128 point and 0x2129 plane (u32 version, the plane's two axes; spreads
//           0x212e theta, 0x212f phi) and 0x212a sphere (u32 version, f32 radius; no sub-chunks
//           read); 0x2130 translation, 0x2131 rotation
// Every float channel is read into temporary memory and copied (or sampled into its life table)
// and freed. Each emitter has one blend state of those channels, drag 0; its maxParticles is the
// maxParticles channel's peak. A channel the run-time needs that is missing takes a one-key
// default of the instance's starting value, with a warning; an emitter of particle type 3 or
// above (which no point instance runs) is dropped.
//
// Counts in the file are never trusted: the template holds the emitters actually read (those past
// the declared count are dropped), an emitter the blend states actually read up to its declared
// count, and pool sizes and force and collision lists are bounded. Bad input is defaulted with a
// warning: a frame rate that is not a number above 0 takes 30; a missing channel reads as the
// instance's default; an emitter without a generator or blend state, or of a type no instance
// runs, is dropped.
#pragma once

#include "tFileHandler.h"

class tEmitter;
class tEmitterBlendData;
class tGenerator;
class tParticleSystem;

namespace m3d {
inline constexpr unsigned int CHUNK_PARTICLE_SYSTEM = 0x15000;
inline constexpr unsigned int CHUNK_PARTICLE_SYSTEM_V13 = 0x2100;
// The largest pool an emitter from a file gets, and the longest force or collision list.
inline constexpr int MAX_FILE_EMITTER_PARTICLES = 1 << 16;
inline constexpr int MAX_FILE_EMITTER_LINKS = 256;
// The most texture frames a sprite emitter from a file gets.
inline constexpr int MAX_FILE_TEX_FRAMES = 4096;
}  // namespace m3d

class tParticleSystemLoader : public tSimpleChunkHandler {
public:
    tParticleSystemLoader() : tSimpleChunkHandler(m3d::CHUNK_PARTICLE_SYSTEM) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

class tEmitterLoader {
public:
    virtual ~tEmitterLoader() = default;
    // A new emitter of the current chunk (begun), with no reference taken; null when refused.
    virtual tEmitter* LoadEmitter(tChunkFile* file, tEntityStore* store, tParticleSystem* system) = 0;
    // Here: the base data chunk 0x15400.
    virtual void LoadEmitterData(tChunkFile* file, tEntityStore* store, tParticleSystem* system, tEmitter* emitter);
    virtual void LoadEmitterBlendStateData(tChunkFile*, tEntityStore*, tParticleSystem*, tEmitter*, tEmitterBlendData*) {}
};

class tPointEmitterLoader : public tEmitterLoader {
public:
    tEmitter* LoadEmitter(tChunkFile* file, tEntityStore* store, tParticleSystem* system) override;
    void LoadEmitterData(tChunkFile* file, tEntityStore* store, tParticleSystem* system, tEmitter* emitter) override;
    void LoadEmitterBlendStateData(tChunkFile* file, tEntityStore* store, tParticleSystem* system, tEmitter* emitter,
                                   tEmitterBlendData* state) override;

protected:
    // Set while the point part of a sprite is read: its blend states are the sprite's.
    bool pointPartOfSprite = false;
};

class tSpriteEmitterLoader : public tPointEmitterLoader {
public:
    tEmitter* LoadEmitter(tChunkFile* file, tEntityStore* store, tParticleSystem* system) override;
    void LoadEmitterData(tChunkFile* file, tEntityStore* store, tParticleSystem* system, tEmitter* emitter) override;
    void LoadEmitterBlendStateData(tChunkFile* file, tEntityStore* store, tParticleSystem* system, tEmitter* emitter,
                                   tEmitterBlendData* state) override;
};

class tGeneratorLoader {
public:
    // A new generator of the current chunk (begun), with no reference taken.
    static tGenerator* LoadPointGenerator(tChunkFile* file);
    static tGenerator* LoadPlaneGenerator(tChunkFile* file);
    static tGenerator* LoadSphereGenerator(tChunkFile* file);
};

class tParticleSystemLoaderV13 : public tSimpleChunkHandler {
public:
    tParticleSystemLoaderV13() : tSimpleChunkHandler(m3d::CHUNK_PARTICLE_SYSTEM_V13) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

class tEmitterLoaderV13 {
public:
    // A new emitter of the current 0x2102 chunk (begun), belonging to `system` (whose lifeFrames
    // is set), with no reference taken; null when dropped.
    static tEmitter* LoadEmitter(tChunkFile* file, tEntityStore* store, tParticleSystem* system);
};

class tGeneratorLoaderV13 {
public:
    static tGenerator* LoadPointGenerator(tChunkFile* file);
    static tGenerator* LoadPlaneGenerator(tChunkFile* file);
    static tGenerator* LoadSphereGenerator(tChunkFile* file);
};
