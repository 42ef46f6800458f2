// Volume conversions of the sound library, and the float-to-integer conversions every size and
// volume computation ends in: they saturate at the ends of the target range and turn NaN into 0.
#pragma once

// A control value 0..1 to a linear amplitude: v * v.
float orvSoundVolumeAnalogToAmplitude(float v);
// An amplitude to the hardware's 16-bit volume: the truncation of a * 32767 (1.0 gives 0x7FFF),
// at most 0x7FFF.
int orvSoundVolumeAnalogToHardwareGcn(float a);

// Truncation toward zero into 0..0xFFFFFFFF (negative values give 0).
unsigned int orvSoundFloatToUnsigned(float f);
// Truncation toward zero into the signed 32-bit range.
int orvSoundFloatToInt(float f);

// a / b, and 0 when b is 0 (a format without channels or frames sizes nothing).
inline unsigned int orvSoundDivide(unsigned int a, unsigned int b) { return b ? a / b : 0; }
