// A saved state as bytes: what the show carries from one frame to the next, written by
// one process and read back by another running the same program (the capture's workers).
// Values go in as their own bytes, so only trivially copyable types, and come back in
// the order they went in.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

struct StateBytes {
    std::vector<unsigned char> bytes;

    void putBytes(const void* data, size_t size);
    template <typename T>
    void put(const T& value) {
        static_assert(std::is_trivially_copyable<T>::value, "saved as its bytes");
        putBytes(&value, sizeof value);
    }
};

// Reads a StateBytes from the start; every get is false, and changes nothing, when
// fewer bytes are left than it asks for.
struct StateReader {
    const unsigned char* next;
    size_t left;

    explicit StateReader(const StateBytes& state)
        : next(state.bytes.data()), left(state.bytes.size()) {}
    bool getBytes(void* data, size_t size);
    template <typename T>
    bool get(T& value) {
        static_assert(std::is_trivially_copyable<T>::value, "saved as its bytes");
        return getBytes(&value, sizeof value);
    }
};
