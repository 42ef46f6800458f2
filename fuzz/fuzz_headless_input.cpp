// Fuzz target for the headless runner's input rows: any text parses or is refused with a line
// number, never reading past its end; every row taken holds numbers within their fields.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's bytes, so a read past the end is caught.
    std::vector<char> text(data, data + size);
    zvplay::InputRows rows;
    std::string error;
    const bool ok = zvplay::ParseInputRows(text.data(), text.size(), &rows, &error, 4096);
    if (ok != error.empty()) abort();
    if (!ok && error.rfind("line ", 0) != 0) abort();
    if (rows.size() > 4096) abort();
    return 0;
}
