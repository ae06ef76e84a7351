/* The floor of the benchmark: the least any process can do that leaves a
 * picture of the cave on disk. It creates (or empties) the file named by its
 * one argument and puts 112,758 bytes in it, the size of quorvex's bitmap, with
 * a single write: the stream is unbuffered, so the whole block goes to the
 * system in one call. The bench links it statically, so that it pays no
 * dynamic loading either.
 */
#include <stdio.h>

/* 80 x 44 cells of 32 bytes, plus 118 bytes of headers and palette. */
static char picture[80 * 44 * 32 + 118];

int main(int argc, char** argv) {
    FILE* file;
    if (argc != 2) {
        return 2;
    }
    file = fopen(argv[1], "wb");
    if (file == NULL) {
        return 1;
    }
    setvbuf(file, NULL, _IONBF, 0);
    if (fwrite(picture, 1, sizeof picture, file) != sizeof picture) {
        fclose(file);
        return 1;
    }
    return fclose(file) != 0;
}
