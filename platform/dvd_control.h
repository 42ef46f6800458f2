// Test and tool controls of the host disc layer. Game code never includes this header.
//
// Reads are numbered from 0 in the order hostDvdReadAsyncPrio is called (refused ones included),
// counted since the last hostDvdControlReset; drive-status calls, directory reads and directory
// closes are numbered the same way.
#pragma once
#include <cstdint>

#include "dvd.h"

extern "C" {

// Closes every open file, drops every transfer and forgets every injected fault, the log and the
// counters; the disc folder returns to the default, the polls per read to 0, the drive status to
// idle and the disc id to the default. The disc is mounted again at hostDvdInit or the next use.
void hostDvdControlReset(void);

// ---- Disc folder ----
// The disc folder by default: the one the environment variable ZV_DISC names, else the project's
// sample disc.
const char* hostDvdControlDefaultRoot(void);
// Uses the given host folder as the disc (null for the default) and mounts it now.
void hostDvdControlSetRoot(const char* folder);
// The host folder in use.
const char* hostDvdControlRoot(void);
// Mounts the disc folder again, so that files added since the last mount are seen; open files
// stay open, open listings end.
void hostDvdControlRemount(void);

// ---- Timing ----
// Polls a transfer takes at the head of the queue before it finishes (0: the first poll).
void hostDvdControlSetPollsPerRead(uint32_t polls);
// Finishes every queued transfer now, in queue order, as polls would. Returns how many finished.
int hostDvdControlFinishTransfers(void);
// Transfers queued and not yet finished.
int hostDvdControlPendingTransfers(void);

// ---- Drive status ----
// The state the drive reports when no script step applies (HOST_DVD_STATE_END by default, which
// reads as HOST_DVD_STATE_BUSY while transfers are queued).
void hostDvdControlSetDriveStatus(int32_t state);

// One step of a drive-status script: from the given drive-status call (numbered from 0 since the
// script was set), or from the given time-base tick on, the drive reports the given state.
#define HOST_DVD_STEP_AT_CALL 0
#define HOST_DVD_STEP_AT_TIME 1
struct HostDvdStatusStep {
    int32_t trigger;  // HOST_DVD_STEP_AT_CALL or HOST_DVD_STEP_AT_TIME
    uint64_t at;      // call number or time-base tick
    int32_t state;
};
// Replaces the script (count 0 clears it). The drive reports the state of the last step in the
// list whose trigger has been reached, else the state set above. The steps are copied.
void hostDvdControlSetDriveStatusScript(const HostDvdStatusStep* steps, int count);
// Drive-status calls since the script was set.
uint32_t hostDvdControlDriveStatusCalls(void);

// ---- Faults ----
// The given read finishes in the given state instead of HOST_DVD_STATE_END, and writes no data;
// HOST_DVD_STATE_BUSY or HOST_DVD_STATE_WAITING keep it from ever finishing.
void hostDvdControlSetReadFinalState(uint32_t read, int32_t state);
// The given read is refused.
void hostDvdControlRefuseRead(uint32_t read);
// Opening the file at this disc path fails (matched as hostDvdOpen matches names).
void hostDvdControlFailOpen(const char* path);
// Opening the directory at this disc path fails.
void hostDvdControlFailOpenDir(const char* path);
// The given hostDvdReadDir call reports no further entry.
void hostDvdControlFailReadDir(uint32_t call);
// The given hostDvdCloseDir call fails (the listing ends all the same).
void hostDvdControlFailCloseDir(uint32_t call);

// ---- Disc id ----
// Game code "GZVE" and maker code "ZV" by default.
void hostDvdControlSetDiscId(const char gameCode[4], const char makerCode[2]);

// ---- Observation ----
// Files open now.
int hostDvdControlOpenFiles(void);

// One read in the log.
#define HOST_DVD_READ_QUEUED 0    // waiting or running
#define HOST_DVD_READ_FINISHED 1  // finished; state holds how
#define HOST_DVD_READ_REFUSED 2
#define HOST_DVD_READ_DROPPED 3   // its file was closed first
struct HostDvdReadRecord {
    char path[HOST_DVD_NAME_MAX + 1];  // disc path as opened (cut to fit)
    const void* destination;
    uint32_t length;
    uint32_t offset;
    int32_t priority;
    int32_t outcome;  // HOST_DVD_READ_*
    int32_t state;    // final command-block state once finished
};
// Reads since the last reset, and one of them (a zeroed record when out of range).
uint32_t hostDvdControlReadCount(void);
HostDvdReadRecord hostDvdControlRead(uint32_t read);

}  // extern "C"
