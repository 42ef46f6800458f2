// Host stand-in for the console's memory-card library: one card per slot, with a directory of
// 127 files, per-file game and maker codes, a header layout described by the file's status
// record, and asynchronous calls whose completions arrive through callbacks.
//
// The memory-card drive of the core is the only caller (and the reset check reads
// hostCardProbe and hostCardGetResultCode). Tests steer the cards through card_control.h.
//
// Asynchronous calls (the *Async functions) either refuse at once with a negative result and
// never call back, or return 0 and call their callback exactly once, later, at one of the host
// OS layer's delivery points (os.h) - never inside the issuing call. Only one asynchronous call
// may be pending per slot; synchronous file-system calls made while one is pending answer busy.
//
// On the host each card is an image file in the image folder (hostCardSetImageFolder), rewritten
// after every change as a new file that then replaces the old one, so a host crash never leaves a
// half-written image.
#pragma once
#include <cstdint>

extern "C" {

// ---- Constants ------------------------------------------------------------------------------------
#define HOST_CARD_SLOTS 2           // channel 0 is slot A, channel 1 slot B
#define HOST_CARD_MAX_FILES 127     // directory entries per card
#define HOST_CARD_FILENAME_MAX 32   // characters in a card file name
#define HOST_CARD_WORK_AREA_SIZE 40960
#define HOST_CARD_DEFAULT_SECTOR_SIZE 8192
#define HOST_CARD_DEFAULT_BLOCKS 59  // user blocks of the default (4 Mbit) card
#define HOST_CARD_COMMENT_SIZE 64    // two comment lines of 32 characters
#define HOST_CARD_ICON_FRAMES 8

// Results. Non-negative is success; the drive maps the negative ones onto its own errors.
#define HOST_CARD_RESULT_READY 0
#define HOST_CARD_RESULT_BUSY (-1)
#define HOST_CARD_RESULT_WRONG_DEVICE (-2)
#define HOST_CARD_RESULT_NO_CARD (-3)
#define HOST_CARD_RESULT_NO_FILE (-4)
#define HOST_CARD_RESULT_IO_ERROR (-5)
#define HOST_CARD_RESULT_BROKEN (-6)
#define HOST_CARD_RESULT_EXIST (-7)
#define HOST_CARD_RESULT_NO_ENTRY (-8)
#define HOST_CARD_RESULT_INSUFFICIENT_SPACE (-9)
#define HOST_CARD_RESULT_NO_PERMISSION (-10)
#define HOST_CARD_RESULT_LIMIT (-11)
#define HOST_CARD_RESULT_NAME_TOO_LONG (-12)
#define HOST_CARD_RESULT_ENCODING (-13)
#define HOST_CARD_RESULT_FATAL (-128)

// Status record fields. Banner format: low two bits the picture format, bit 2 the animation
// (0 loops the icon frames, 4 plays them back and forth). Icon format and speed: two bits per
// frame, frame i in bits 2i and 2i+1; a speed of 0 ends the animation before that frame.
#define HOST_CARD_BANNER_NONE 0
#define HOST_CARD_BANNER_C8 1
#define HOST_CARD_BANNER_RGB5A3 2
#define HOST_CARD_BANNER_MASK 3
#define HOST_CARD_ANIM_BOUNCE 4
#define HOST_CARD_ICON_NONE 0
#define HOST_CARD_ICON_C8 1
#define HOST_CARD_ICON_RGB5A3 2
#define HOST_CARD_NO_ADDRESS 0xFFFFFFFFu  // icon or comment address of a file without one

// ---- Records --------------------------------------------------------------------------------------
// An open file. The caller owns the record; hostCardOpen and hostCardCreateAsync fill it, and the
// caller passes it back to read, write and close. Close sets the channel to -1, so a record used
// after its close is refused.
struct HostCardFileInfo {
    int32_t channel;
    int32_t fileNo;
    int32_t offset;  // position of the last transfer
    int32_t length;  // file length in bytes
    uint16_t block;  // kept by the card layer
};

// A file's status. The header layout (the offsets of banner, icon frames, palette and data)
// follows from the address and format fields: from the icon address, a C8 banner takes 3,072
// bytes and a 512-byte palette, an RGB5A3 banner 6,144 bytes; each C8 frame 1,024 bytes, each
// RGB5A3 frame 2,048 bytes, then 512 bytes of shared palette when any frame is C8; the data
// starts there (0 for a file without icon address). The data offset is not rounded to a sector.
struct HostCardStat {
    char fileName[HOST_CARD_FILENAME_MAX + 1];
    uint32_t length;
    uint8_t gameCode[4];
    uint8_t makerCode[2];
    uint8_t bannerFormat;
    uint32_t iconAddr;
    uint16_t iconFormat;
    uint16_t iconSpeed;
    uint32_t commentAddr;
    uint32_t offsetData;  // read only: computed from the fields above
};

// Completion, attach and detach callbacks: the channel and the call's result. They run at a
// delivery point and may issue the next card call.
typedef void (*HostCardCallback)(int32_t channel, int32_t result);

// ---- Host set-up ----------------------------------------------------------------------------------
// Folder that holds the card images (card_a.img, card_b.img); created when missing. Called by the
// program's start-up with its settings path before the first card call. Without a folder the
// cards live in memory only.
void hostCardSetImageFolder(const char* path);
// Puts a card in each slot named in slotMask (bit 0 slot A, bit 1 slot B): the card of the slot's
// image, or a new formatted card when there is none yet. Called by the program's start-up after
// hostCardSetImageFolder; the other slots stay empty.
void hostCardInsertCards(uint32_t slotMask);

// ---- Library ----------------------------------------------------------------------------------------
// Starts the library for the running game. The drive calls it once, before any other card call,
// with the first 4 (game code) and next 2 (maker code) bytes of the disc id: files created from
// then on carry these codes, and calls by name see only files that carry them.
void hostCardInit(const uint8_t gameCode[4], const uint8_t makerCode[2]);

// 1 when a memory card is in the slot, else 0. The game's slot mask and reset check poll it.
int32_t hostCardProbe(int32_t channel);

// What is in the slot, without mounting it. The drive probes before reads, writes, deletes,
// formats and every mount, repeating while it answers busy. 0: a card, with its size in megabits
// and its sector size in bytes (either pointer may be null); -1 busy (the card is still being
// identified); -2 wrong device; -3 no card; -128 bad channel.
int32_t hostCardProbeEx(int32_t channel, int32_t* memSize, int32_t* sectorSize);

// -1 while an asynchronous call is pending on the slot, else the result of the slot's last call.
// The reset check polls it so that it never resets during a card operation.
int32_t hostCardGetResultCode(int32_t channel);

// Mounts the card. The drive issues it when its mount count goes from 0 to 1. workArea: 40,960
// bytes, 32-byte aligned, kept until the unmount. Refused at once with -3 (no card), -2 (wrong
// device), -1 (busy, or already mounted) or -128 (bad channel or work area). Otherwise attach is
// called with 0 (mounted), -6 (broken: mounted, only check and format make sense), -13 (other
// encoding: mounted, only format makes sense), -5 or -128 (the card could not be read; it is still
// to be unmounted), or -3 (pulled out meanwhile). From the issue until the unmount, detach is
// called with -3 when the card is pulled out.
int32_t hostCardMountAsync(int32_t channel, void* workArea, HostCardCallback detach,
                           HostCardCallback attach);

// Unmounts the card (no detach callback). The drive calls it when its mount count returns to 0.
// 0, or -3 when the card is not mounted (pulled out, or never mounted).
int32_t hostCardUnmount(int32_t channel);

// Checks the mounted card's file system. The drive issues it after every mount and before each
// read and write. Refused with -3 (not mounted) or -1 (busy). Completes with 0, -6 (broken), -13
// (other encoding) or -3 (pulled out). A card whose mount answered -6 because one of its two
// directory copies was lost is repaired by the check, which then answers 0 (or -5 when the host
// cannot store the repaired image).
int32_t hostCardCheckAsync(int32_t channel, HostCardCallback done);

// Erases the mounted card (also a broken or wrongly encoded one) into an empty card of this
// console's encoding. Issued by the drive's format operation. Refused with -3 or -1; completes
// with 0 or -3.
int32_t hostCardFormatAsync(int32_t channel, HostCardCallback done);

// Free bytes (free blocks times the sector size) and free directory entries of the mounted card.
// The drive refreshes its media record with it. 0, -3 (not mounted), -1 (busy), -6 or -13 (the
// file system cannot be read).
int32_t hostCardFreeBlocks(int32_t channel, int32_t* bytesFree, int32_t* filesFree);

// Sector size of the mounted card. The drive refuses cards whose sector size is not 8,192.
// 0 or -3.
int32_t hostCardGetSectorSize(int32_t channel, uint32_t* size);

// Opens a file of the running game by name and fills the record. Called by the drive's open and
// by its repair of interrupted replacements. 0; -4 no such file of this game; -12 name longer
// than 32 characters; -3, -1, -6, -13 as above.
int32_t hostCardOpen(int32_t channel, const char* name, HostCardFileInfo* file);

// Closes an open file; the record is then no longer valid. 0; -128 for a record that is not open;
// -3 when the card was pulled out (its files are closed already).
int32_t hostCardClose(HostCardFileInfo* file);

// Creates a file of the running game of size bytes (a whole number of sectors), opens it and
// fills the record. Its data reads as zeros; its status has no icon or comment address. Issued by
// the drive's open when it creates a file. Refused with -12 (name too long), -7 (a file of this
// game has the name), -8 (no free directory entry), -9 (not enough free blocks), -128 (size not a
// positive whole number of sectors), -3, -1, -6, -13. Completes with 0 or -3.
int32_t hostCardCreateAsync(int32_t channel, const char* name, uint32_t size, HostCardFileInfo* file,
                            HostCardCallback done);

// Reads length bytes at offset of an open file into buffer. Issued by the drive's read. buffer
// must be 32-byte aligned, length and offset whole sectors (else -128); offset + length beyond the
// file gives -11; also refused with -128 (record not open), -4 (file gone), -3, -1. The bytes are
// copied at the completion, which gives 0 or -3; the buffer is the caller's until then.
int32_t hostCardReadAsync(HostCardFileInfo* file, void* buffer, int32_t length, int32_t offset,
                          HostCardCallback done);

// Writes length bytes from buffer at offset of an open file. Issued by the drive's write and by
// its open to put the header block in place. The same rules and refusals as the read. The bytes
// are taken at the completion, which gives 0, -3 (pulled out: the card may hold only the first
// bytes of the write) or -5 (the host could not store the card image; the card is unchanged).
int32_t hostCardWriteAsync(HostCardFileInfo* file, const void* buffer, int32_t length, int32_t offset,
                           HostCardCallback done);

// Deletes a file of the running game by name. Issued by the drive's destroy and by its repair.
// Refused with -4, -12, -1 (also when the file is open), -3. Completes with 0, -3 or -5.
int32_t hostCardDeleteAsync(int32_t channel, const char* name, HostCardCallback done);

// Deletes a file by number. Issued by the drive's close to drop the old file of a replacement.
// Refused with -128 (number out of range), -4 (no file), -10 (file of another game), -1 (also when
// the file is open), -3. Completes with 0, -3 or -5.
int32_t hostCardFastDeleteAsync(int32_t channel, int32_t fileNo, HostCardCallback done);

// Renames a file of the running game. Issued by the drive's close (the copy takes the final name)
// and by its repair. Refused with -4 (no file named oldName), -7 (newName exists), -12, -1, -3.
// Completes with 0, -3 or -5.
int32_t hostCardRenameAsync(int32_t channel, const char* oldName, const char* newName,
                            HostCardCallback done);

// Status of file fileNo, of any game (the caller compares the codes). Called by the drive's
// reads, writes, open, close, find and repair. 0; -4 no file; -128 number out of range; -3, -1.
int32_t hostCardGetStatus(int32_t channel, int32_t fileNo, HostCardStat* stat);

// Sets the banner format, icon address, icon format, icon speed and comment address of file
// fileNo (the name, length and codes stay). Issued by the drive's open after writing the header
// block. Refused with -128 (number out of range, or a layout whose comment or data offset lies
// beyond the file), -4, -10 (file of another game), -1, -3. Completes with 0, -3 or -5.
int32_t hostCardSetStatusAsync(int32_t channel, int32_t fileNo, const HostCardStat* stat,
                               HostCardCallback done);

}  // extern "C"
