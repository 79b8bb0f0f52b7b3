// libFuzzer target for the strict XM reader: any bytes must be read or refused without
// a sanitizer report, and a module the reader accepts must survive a round trip through
// the writer: written again and read back, it is accepted with the same cells.
//   scripts/fuzz-xmreader.sh [SECONDS]
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "music/xmreader.h"
#include "music/xmwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmModule module;
    std::string error;
    if (!readXm(data, size, &module, &error)) {
        if (error.empty()) std::abort();  // every refusal says why
        return 0;
    }
    std::vector<unsigned char> again = writeXm(module);
    XmModule back;
    if (!readXm(again.data(), again.size(), &back, &error)) std::abort();
    if (back.patterns.size() != module.patterns.size()) std::abort();
    for (size_t p = 0; p < module.patterns.size(); p++) {
        const std::vector<XmCell>& a = module.patterns[p].cells;
        const std::vector<XmCell>& b = back.patterns[p].cells;
        if (a.size() != b.size() || (!a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof(XmCell)) != 0))
            std::abort();
    }
    return 0;
}
