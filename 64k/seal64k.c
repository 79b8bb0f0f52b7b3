/* seal64k STUB SHOW OUT: writes velmorashine-64k, the stub's executable STUB followed by
 * the compressed show SHOW, with the stub's seal filled in (64k/seal64k.h). OUT is
 * written whole or not at all. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "64k/seal64k.h"

static unsigned char file[SEAL64K_MAX_BYTES];

static int fail(const char* what, const char* why) {
    fprintf(stderr, "seal64k: %s: %s\n", what, why);
    return 1;
}

/* Appends the whole of path to file at *n. 0, or 1 after a message. */
static int append(const char* path, size_t* n) {
    FILE* f = fopen(path, "rb");
    if (f == NULL) return fail(path, strerror(errno));
    size_t got = fread(file + *n, 1, sizeof file - *n, f);
    int more = fgetc(f) != EOF;
    int error = ferror(f);
    fclose(f);
    if (error) return fail(path, "cannot be read");
    if (more) return fail(path, "velmorashine-64k would hold more than 65,536 bytes");
    *n += got;
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: seal64k STUB SHOW OUT\n");
        return 2;
    }
    size_t n = 0;
    if (append(argv[1], &n) != 0) return 1;
    size_t stub = n;
    if (append(argv[2], &n) != 0) return 1;

    /* The seal: the magic once in the stub, nowhere else. */
    size_t where = 0, found = 0;
    for (size_t i = 0; i + sizeof(struct Seal64k) <= stub; i++) {
        if (memcmp(file + i, SEAL64K_MAGIC, 8) == 0) {
            where = i;
            found++;
        }
    }
    if (found != 1) return fail(argv[1], found == 0 ? "no seal" : "more than one seal");
    struct Seal64k seal;
    memcpy(seal.magic, SEAL64K_MAGIC, 8);
    seal.where = (uint32_t)where;
    seal.payload = (uint32_t)stub;
    seal.length = (uint32_t)n;
    seal.crc = 0;
    memcpy(file + where, &seal, sizeof seal);
    seal.crc = seal64kCrc(file, n, where);
    memcpy(file + where, &seal, sizeof seal);

    size_t size = strlen(argv[3]) + 6;
    char* part = malloc(size);
    if (part == NULL) return fail(argv[3], "out of memory");
    snprintf(part, size, "%s.part", argv[3]);
    /* An executable, as the linker makes one (the umask applies). */
    int out = open(part, O_WRONLY | O_CREAT | O_TRUNC, 0777);
    if (out < 0) return fail(part, strerror(errno));
    int ok = write(out, file, n) == (ssize_t)n;
    if (close(out) != 0) ok = 0;
    if (!ok || rename(part, argv[3]) != 0) {
        int error = errno;
        remove(part);
        return fail(argv[3], strerror(error));
    }
    free(part);
    return 0;
}
