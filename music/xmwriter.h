// Writes an XmModule as an XM file (format version 0x0104) with the standard header
// sizes: a 276-byte song header, 9-byte pattern headers, 263-byte instrument headers
// (29 bytes for an instrument with no samples) and 40-byte sample headers.
#pragma once

#include <vector>

#include "music/xmreader.h"

std::vector<unsigned char> writeXm(const XmModule& module);
