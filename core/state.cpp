/*
 * Appends raw bytes to a growing buffer and reads them back through an advancing cursor.
 */
#include "core/state.h"

void StateBytes::putBytes(const void* data, size_t size) {
    const auto* from = (const unsigned char*)data;
    bytes.insert(bytes.end(), from, from + size);
}

bool StateReader::getBytes(void* data, size_t size) {
    if (size > left) return false;
    // An empty state may have a null data pointer, which memcpy must not receive even for size 0.
    if (size > 0) std::memcpy(data, next, size);
    next += size;
    left -= size;
    return true;
}
