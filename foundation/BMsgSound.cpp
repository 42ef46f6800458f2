/*
 * Turns a sound command into bytes, back again and into readable text. WriteTo and ReadFrom must
 * keep the same field order, since the body holds no field markers. Reading stops at the first
 * break in the boid, and fields already stored keep their new values.
 */
#include "BMsgSound.h"

#include "BUtlBoid.h"

const char* BMsgSound::EnumSoundCmdToString(int command) {
    // Indexed by the command value, so the order must follow ESoundCmd.
    static const char* const kNames[] = {"Play",   "PlayLooping", "Stop",        "StopAll", "Preload",
                                         "Unload", "UnloadAll",   "SetBGMIndex", "PlayBGM", "StopBGM"};
    if (command < 0 || command >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return "UKNOWN";
    return kNames[command];
}

void BMsgSound::WriteTo(BUtlBoid& boid) const {
    BMsgMessage::WriteTo(boid);
    // The loop below uses this reduced length, so the byte and the characters agree: a
    // 300-character name sends 44 and its first 44 characters.
    const unsigned char length = static_cast<unsigned char>(name.GetLength() & 0xFF);
    boid << length;
    const char* chars = name.GetChars();
    for (unsigned int i = 0; i < length; ++i) boid << chars[i];
    boid << static_cast<unsigned char>(command & 0xFF);
    boid << static_cast<int>(parameter);
}

void BMsgSound::ReadFrom(BUtlBoid& boid) {
    BMsgMessage::ReadFrom(boid);
    if (boid.IsBroken()) return;
    unsigned char length = 0;
    boid >> length;
    if (boid.IsBroken()) return;
    // Holds the largest length, 255. The name stays untouched until all its characters have
    // arrived.
    char chars[256];
    for (unsigned int i = 0; i < length; ++i) {
        chars[i] = 0;
        boid >> chars[i];
        if (boid.IsBroken()) return;
    }
    // Appended one by one: the name keeps exactly the characters that came, a NUL included.
    name.Clear();
    name.Reserve(length + 1);
    for (unsigned int i = 0; i < length; ++i) name.Append(chars[i]);
    unsigned char cmd = static_cast<unsigned char>(command);
    boid >> cmd;
    if (boid.IsBroken()) return;
    command = static_cast<ESoundCmd>(cmd);
    int value = parameter;
    boid >> value;
    if (!boid.IsBroken()) parameter = value;
}

BUtlString BMsgSound::ToHumanString() const {
    BUtlString text = BMsgMessage::ToHumanString();
    text.Append(' ');
    text.Append(EnumSoundCmdToString(command));
    text.Append(' ');
    text.Append(name);
    return text;
}
