// The sound message (category 5): a command to the sound manager, sent by rule-script commands
// and the well.
#pragma once
#include <cstdint>

#include "BMsgMessage.h"
#include "BMsgPool.h"
#include "BUtlString.h"

// A sound or music command. Its Clear sets the flag only; the sender sets the fields.
class BMsgSound : public BMsgMessage {
    BMSG_POOLED_MESSAGE(BMsgSound, 256)
    enum ESoundCmd : int32_t {
        Play = 0,
        PlayLooping = 1,
        Stop = 2,
        StopAll = 3,
        Preload = 4,
        Unload = 5,
        UnloadAll = 6,
        SetBGMIndex = 7,
        PlayBGM = 8,
        StopBGM = 9,
    };
    // The enumerator's name; "UKNOWN" for any other value.
    static const char* EnumSoundCmdToString(int command);

    BMsgSound() : BMsgMessage(NULLID, NULLID, NULLID, REP_NONE) {}
    void Clear() override { SetReplicationFlag(REP_REPLICATE); }
    // Body: the name's length as one byte (so a name of 256 characters or more loses its length
    // modulo 256), that many characters, the command as one byte, the parameter as an int.
    void WriteTo(BUtlBoid& boid) const override;
    void ReadFrom(BUtlBoid& boid) override;
    // "BMsgMessage", the command's name and the sound name, separated by spaces.
    BUtlString ToHumanString() const override;

    BUtlString name;  // sound or music name
    ESoundCmd command = Play;
    int32_t parameter = -1;  // the command's argument (the music index of SetBGMIndex)
};
