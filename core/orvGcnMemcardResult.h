// What each result of the card library means to the memory-card drive: the media state it
// records (or none) and the file-system error it reports.
#pragma once
#include <cstdint>

// The drive's own result for a card whose sector size is not 8,192.
constexpr int32_t ORV_MEMCARD_RESULT_SECTOR_SIZE = -256;
// Media state column: the result leaves the media state as it was.
constexpr int32_t ORV_MEMCARD_STATE_UNCHANGED = -1;

struct orvGcnMemcardResultMapping {
    int32_t mediaState;  // IOrvDrive::MediaInfo state, or ORV_MEMCARD_STATE_UNCHANGED
    int32_t error;       // orvFileError
};

orvGcnMemcardResultMapping orvGcnMemcardMapResult(int32_t cardResult);
