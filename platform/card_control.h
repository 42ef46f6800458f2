// Test and tool controls of the host memory-card layer: what is in each slot, the card's
// condition, fault injection and a view of the card's files. Game code never includes this.
//
// Calls are counted per slot (every card call naming the slot except hostCardProbe and
// hostCardGetResultCode), from 1, since the last hostCardControlReset or
// hostCardControlResetCounters. Faults armed for "call k" refer to that count.
#pragma once
#include <cstdint>

#include "card.h"

extern "C" {

enum HostCardSlotContent {
    HOST_CARD_SLOT_EMPTY,
    HOST_CARD_SLOT_CARD,          // a memory card, loaded from the slot's image (or a new one)
    HOST_CARD_SLOT_WRONG_DEVICE,  // something that is not a memory card
};

// Condition of the card itself, kept in its image; a format makes it sound again.
enum HostCardCondition {
    HOST_CARD_CONDITION_SOUND,
    HOST_CARD_CONDITION_BROKEN,          // mount and check answer -6
    HOST_CARD_CONDITION_REPAIRABLE,      // mount answers -6; a check repairs the card and answers 0
    HOST_CARD_CONDITION_WRONG_ENCODING,  // formatted for the other encoding: mount answers -13
};

enum HostCardCall {
    HOST_CARD_CALL_PROBE,  // hostCardProbeEx
    HOST_CARD_CALL_MOUNT,
    HOST_CARD_CALL_UNMOUNT,
    HOST_CARD_CALL_CHECK,
    HOST_CARD_CALL_FORMAT,
    HOST_CARD_CALL_FREE_BLOCKS,
    HOST_CARD_CALL_SECTOR_SIZE,
    HOST_CARD_CALL_OPEN,
    HOST_CARD_CALL_CLOSE,
    HOST_CARD_CALL_CREATE,
    HOST_CARD_CALL_READ,
    HOST_CARD_CALL_WRITE,
    HOST_CARD_CALL_DELETE,
    HOST_CARD_CALL_FAST_DELETE,
    HOST_CARD_CALL_RENAME,
    HOST_CARD_CALL_GET_STATUS,
    HOST_CARD_CALL_SET_STATUS,
    HOST_CARD_CALL_KINDS
};

enum HostCardPhase {
    HOST_CARD_AT_ISSUE,       // the call's own result (for a synchronous call, its only one)
    HOST_CARD_AT_COMPLETION,  // the result handed to an asynchronous call's callback
};

// ---- Set-up ----
// Both slots empty, no faults, counters and logs cleared, no image folder (cards in memory only),
// durable writes on; the codes given to hostCardInit stay. Work still queued from before is ignored
// when it is delivered.
void hostCardControlReset(void);
// Whether image writes are flushed to the host disk (fsync) before they replace the old image.
void hostCardControlSetDurableWrites(bool on);
// Full path of the slot's image file, or "" without an image folder.
const char* hostCardControlImagePath(int32_t channel);
// Puts something in the slot (pulling out what was there, as hostCardControlPullOut does). A card
// is loaded from the slot's image; without one, a new formatted card of the default size is made.
void hostCardControlSetSlot(int32_t channel, HostCardSlotContent content);
// Makes the slot's image a new formatted card of blocks user blocks and the given sector size
// (8,192 to 131,072, a power of two) and puts it in the slot. 0, or -128 for bad geometry.
int32_t hostCardControlNewCard(int32_t channel, uint32_t blocks, uint32_t sectorSize);
// Sets the condition of the card in the slot (kept in its image).
void hostCardControlSetCondition(int32_t channel, HostCardCondition condition);
// The probe answers busy for the next ticks ticks of the time base.
void hostCardControlSetProbeBusy(int32_t channel, uint64_t ticks);
// Caps the free space of the card in the slot at freeBlocks blocks and freeEntries directory
// entries (a full card: 0 and 0), as if files of other programs filled the rest; space freed later
// by deletes becomes free again. The cap stays when the card is pulled out and put back, until
// hostCardControlNewCard or hostCardControlReset.
void hostCardControlSetFull(int32_t channel, int32_t freeBlocks, int32_t freeEntries);
// Puts a file straight onto the card in the slot, with any codes (another game's file, a left-over
// "~" copy, ...): length bytes (a whole number of sectors) from data, or zeros when data is null.
// The file number, or -7, -8, -9, -12, -128 as the create would refuse.
int32_t hostCardControlAddFile(int32_t channel, const char* name, const uint8_t gameCode[4],
                               const uint8_t makerCode[2], const void* data, uint32_t length);

// ---- Faults ----
// Replaces the result of the occurrence-th call of the given kind (counted like calls; 0: every
// call of that kind) at the given phase by result, which must be negative; the call then has no
// effect. An issue override on an asynchronous call means no callback follows.
void hostCardControlOverride(int32_t channel, HostCardCall call, int32_t occurrence,
                             HostCardPhase phase, int32_t result);
// Pulls the card out just before call k, so call k already finds the slot empty.
void hostCardControlPullOutBeforeCall(int32_t channel, int32_t k);
// Pulls the card out just after call k took effect (for an asynchronous call: after its
// completion took effect, before its callback, which still gets the call's own result).
void hostCardControlPullOutAfterCall(int32_t channel, int32_t k);
// Pulls the card out between the issue and the completion of asynchronous call k: the completion
// gives -3, and a write puts only its first partialBytes bytes on the card.
void hostCardControlPullOutDuringCall(int32_t channel, int32_t k, int32_t partialBytes);
// Cuts the power just after call k took effect (as the pull-out after call k): the image stays as
// it was then; the slot reads as empty until hostCardControlRestorePower.
void hostCardControlPowerLossAfterCall(int32_t channel, int32_t k);
// Pulls the card out now. A pending call completes with -3 (a write keeping its first partialBytes
// bytes) and, when the card was mounted, the detach callback runs first, both at the next
// delivery point.
void hostCardControlPullOut(int32_t channel, int32_t partialBytes);
// Power is back: the card is loaded again from its image and is in the slot.
void hostCardControlRestorePower(int32_t channel);
// Calls counted so far, and the per-kind counts for occurrences, back to 0; the log is cleared.
void hostCardControlResetCounters(int32_t channel);

// ---- Observation ----
int32_t hostCardControlCallCount(int32_t channel);
// True while an asynchronous call is pending.
bool hostCardControlPending(int32_t channel);
struct HostCardMountStats {
    bool mounted;        // mounted now (from an accepted mount issue until unmount or pull-out)
    int32_t mounts;      // accepted mount issues
    int32_t unmounts;    // unmounts of a mounted card
    int32_t strayUnmounts;  // unmounts refused because the card was not mounted
};
HostCardMountStats hostCardControlMountStats(int32_t channel);
// Every call and every completion, in order (at most 4,096 entries).
struct HostCardLogEntry {
    HostCardCall call;
    HostCardPhase phase;
    int32_t index;  // the call's number
    int32_t result;
};
int32_t hostCardControlLogCount(int32_t channel);
HostCardLogEntry hostCardControlLogEntry(int32_t channel, int32_t i);
// The card's files as they are now (also while pulled out), whatever their game: the number of the
// first file named name with the given codes (either null: any), or -4.
int32_t hostCardControlFindFile(int32_t channel, const char* name, const uint8_t gameCode[4],
                                const uint8_t makerCode[2]);
int32_t hostCardControlFileCount(int32_t channel);
// Status of file fileNo: 0 or -4.
int32_t hostCardControlFileStatus(int32_t channel, int32_t fileNo, HostCardStat* stat);
// Copies up to capacity bytes of file fileNo into out; its length, or -4.
int32_t hostCardControlReadFile(int32_t channel, int32_t fileNo, void* out, uint32_t capacity);

}  // extern "C"
