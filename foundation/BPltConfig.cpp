/*
 * Sets the fixed tuning defaults and records the object as sInstance.
 */
#include "BPltConfig.h"

BPltConfig::BPltConfig() : m_FirstRepeatFactor(3.0f), m_LineClearEffects(true), m_RandomMusic(true) {
    sInstance = this;
}
