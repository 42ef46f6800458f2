// Host stand-in for the console's pad library: four controller ports, read all at once into one
// status record per port, with clamping, recalibration and a rumble motor per pad.
//
// The controller system of the core is the only caller. Under test the pads follow a script
// keyed by virtual time (pad_control.h); the program feeds the same script from the desktop's
// input. Either way the answers depend only on the time of the read, so two reads at the same
// virtual time see the same pads.
#pragma once
#include <cstdint>

extern "C" {

#define HOST_PAD_PORTS 4

// Button bits of HostPadStatus::buttons.
#define HOST_PAD_BUTTON_LEFT 0x0001u
#define HOST_PAD_BUTTON_RIGHT 0x0002u
#define HOST_PAD_BUTTON_DOWN 0x0004u
#define HOST_PAD_BUTTON_UP 0x0008u
#define HOST_PAD_TRIGGER_Z 0x0010u
#define HOST_PAD_TRIGGER_R 0x0020u
#define HOST_PAD_TRIGGER_L 0x0040u
#define HOST_PAD_BUTTON_A 0x0100u
#define HOST_PAD_BUTTON_B 0x0200u
#define HOST_PAD_BUTTON_X 0x0400u
#define HOST_PAD_BUTTON_Y 0x0800u
#define HOST_PAD_BUTTON_START 0x1000u
#define HOST_PAD_BUTTONS_ALL 0x1F7Fu

// Per-port results in HostPadStatus::error. A record with an error holds zeros in every other
// field.
#define HOST_PAD_ERR_NONE 0
#define HOST_PAD_ERR_NO_PAD (-1)     // nothing in the port (or not looked for since, see below)
#define HOST_PAD_ERR_NOT_READY (-2)  // the pad is there but cannot answer yet
#define HOST_PAD_ERR_TRANSFER (-3)   // the pad answered garbage this time

// Commands of hostPadSetMotor.
#define HOST_PAD_MOTOR_STOP 0u
#define HOST_PAD_MOTOR_RUMBLE 1u
#define HOST_PAD_MOTOR_STOP_HARD 2u

// The bit of port p in a recalibration mask: port 0 is the top bit.
#define HOST_PAD_PORT_BIT(port) (0x80000000u >> (port))

// hostPadClamp keeps every stick axis within +-HOST_PAD_STICK_LIMIT and every analog button
// (both triggers, analog A and B) within 0..HOST_PAD_ANALOG_LIMIT.
#define HOST_PAD_STICK_LIMIT 74
#define HOST_PAD_ANALOG_LIMIT 170

// One port's state as read. Fields are plain values; nothing here has a wire layout.
struct HostPadStatus {
    uint16_t buttons;     // HOST_PAD_BUTTON_* / HOST_PAD_TRIGGER_* bits held
    int8_t stickX;        // main stick, right positive
    int8_t stickY;        // main stick, up positive
    int8_t secondStickX;  // right (second) stick
    int8_t secondStickY;
    uint8_t triggerLeft;  // analog travel of the left and right triggers
    uint8_t triggerRight;
    uint8_t analogA;      // analog pressure of A and B
    uint8_t analogB;
    int8_t error;         // HOST_PAD_ERR_*
};

// Starts the pad library. Called once by the controller system at its creation, after
// hostViInit; later calls do nothing. Called before the video interface runs, it does not start
// (and a later call may start it). Starting looks for a pad in every port.
void hostPadInit(void);

// Reads all four ports into status[0..3] at the current virtual time. Before the library has
// started every port reports HOST_PAD_ERR_NOT_READY. A port that reports HOST_PAD_ERR_NO_PAD
// stops looking for a pad: a pad plugged in later shows only after the port was recalibrated.
// A null status does nothing.
void hostPadRead(HostPadStatus status[HOST_PAD_PORTS]);

// Limits the sticks and analog buttons of status[0..3] to the ranges above, in place. Called
// right after hostPadRead. A null status does nothing.
void hostPadClamp(HostPadStatus status[HOST_PAD_PORTS]);

// Resets the ports whose HOST_PAD_PORT_BIT is set in portBits, so that they look for a pad again
// (the other bits are ignored). The controller system calls it for every port that reported no
// pad in its last read.
void hostPadRecalibrate(uint32_t portBits);

// Drives the rumble motor of the pad in port 0..3: HOST_PAD_MOTOR_STOP, _RUMBLE or _STOP_HARD.
// The controller system repeats the command on every read. A port or command out of range is
// ignored.
void hostPadSetMotor(int port, uint32_t command);

}  // extern "C"
