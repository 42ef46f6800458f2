/*
 * Looks up, without keeping any state, what one card result means; each pair gives the media state
 * first and the file-system error second.
 */
#include "orvGcnMemcardResult.h"

#include "card.h"

orvGcnMemcardResultMapping orvGcnMemcardMapResult(int32_t cardResult) {
    constexpr int32_t keep = ORV_MEMCARD_STATE_UNCHANGED;
    switch (cardResult) {
    case HOST_CARD_RESULT_READY:
    case 1: return {keep, 0};
    case HOST_CARD_RESULT_BUSY: return {1, 4};
    case HOST_CARD_RESULT_WRONG_DEVICE: return {3, 3};
    case HOST_CARD_RESULT_NO_CARD: return {1, 4};
    case HOST_CARD_RESULT_NO_FILE: return {keep, 1};
    case HOST_CARD_RESULT_IO_ERROR: return {6, 8};
    case HOST_CARD_RESULT_BROKEN: return {2, 6};
    case HOST_CARD_RESULT_EXIST: return {keep, 8};
    case HOST_CARD_RESULT_NO_ENTRY: return {keep, 7};
    case HOST_CARD_RESULT_INSUFFICIENT_SPACE: return {keep, 7};
    case HOST_CARD_RESULT_NO_PERMISSION: return {keep, 8};
    case HOST_CARD_RESULT_LIMIT: return {keep, 7};
    case HOST_CARD_RESULT_NAME_TOO_LONG: return {keep, 8};
    case HOST_CARD_RESULT_ENCODING: return {5, 10};
    case ORV_MEMCARD_RESULT_SECTOR_SIZE: return {4, 11};
    // A result not listed still becomes error 8, so an unknown code is not taken for success, and
    // the media state stays as it was.
    default: return {keep, 8};
    }
}
