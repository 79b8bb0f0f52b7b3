/* A server that accepts connections and never answers: a hung sound server for the
 * end-to-end tests. It listens on the Unix socket PATH, creates PATH.ready once it does,
 * appends a line to PATH.accepted for every connection it accepts and then holds them
 * all, reading nothing and writing nothing, until it is killed.
 *   silent_server PATH */
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static void touchFile(const char* path, const char* suffix, const char* mode) {
    char name[sizeof(((struct sockaddr_un*)0)->sun_path) + 16];
    snprintf(name, sizeof name, "%s%s", path, suffix);
    FILE* f = fopen(name, mode);
    if (f == NULL) return;
    fputs("connection\n", f);
    fclose(f);
}

int main(int argc, char** argv) {
    struct sockaddr_un address = {0};
    if (argc != 2 || strlen(argv[1]) >= sizeof address.sun_path) {
        fprintf(stderr, "usage: silent_server PATH (shorter than %zu bytes)\n",
                sizeof address.sun_path);
        return 2;
    }
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, argv[1]);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    unlink(argv[1]);
    if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, 64) != 0) {
        perror("silent_server");
        return 1;
    }
    touchFile(argv[1], ".ready", "w");
    for (;;) {
        int held = accept(listener, NULL, NULL);
        if (held >= 0) touchFile(argv[1], ".accepted", "a");
    }
}
