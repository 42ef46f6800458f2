// Test and tool controls of the host movie codec. Game code never includes this header.
#pragma once
#include <cstdint>

#include "vcodec.h"

extern "C" {

// Counters and faults back to none.
void hostVcodecControlReset(void);

// Picture decodes since the reset by kind ('I', 'P', 'B'; 0 for all), audio decodes, and calls
// that refused their stream (injected failures included).
int hostVcodecControlPictureDecodes(char kind);
int hostVcodecControlAudioDecodes(void);
int hostVcodecControlRefusals(void);

// The picture decode numbered `index` (from 0 since the reset) refuses its stream.
void hostVcodecControlFailDecode(int index);
// Picture decodes numbered first to first + count - 1 each move virtual time on by `ticks` of
// the time base, as a slow decode would (nothing with a real time base).
void hostVcodecControlSetDecodeCost(int first, int count, uint64_t ticks);

}  // extern "C"
