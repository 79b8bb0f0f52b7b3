/* The seal of velmorashine-64k. The file is the stub's executable followed by the
 * compressed show, so that a copy cut anywhere after the stub still loads and runs the
 * stub. After linking, seal64k appends the show and writes into the stub's seal the
 * file's length and a CRC32 of all of it; the stub reads its own file and checks both
 * before it decompresses or executes anything. C, shared by the stub and seal64k. */
#pragma once

#include <lzma.h>
#include <stddef.h>
#include <stdint.h>

/* Eight bytes that occur once in the stub: seal64k finds the seal by them. */
#define SEAL64K_MAGIC "VMSeal64"
/* The largest file the stub reads (its buffer), so the most the file may hold. */
#define SEAL64K_MAX_BYTES 65536

struct Seal64k {
    char magic[8];
    uint32_t where;    /* the seal's own offset in the file */
    uint32_t payload;  /* where the compressed show starts: the stub's own length */
    uint32_t length;   /* the whole file's length */
    uint32_t crc;      /* seal64kCrc of the whole file */
};

/* The CRC32 of the n bytes of a file whose seal is at where (where + sizeof seal <= n),
 * with the seal's four numbers taken as zeros: they are written after it is known. */
static inline uint32_t seal64kCrc(const uint8_t* file, size_t n, size_t where) {
    static const uint8_t zeros[sizeof(struct Seal64k) - 8] = {0};
    size_t numbers = where + 8, rest = where + sizeof(struct Seal64k);
    uint32_t crc = lzma_crc32(file, numbers, 0);
    crc = lzma_crc32(zeros, sizeof zeros, crc);
    return lzma_crc32(file + rest, n - rest, crc);
}
