// Test helper: prints the C library's own description of each error code on
// its command line, one a line, as std::strerror gives it. Built with the
// same toolchain as the program under test, so that the system tests
// expect the texts of the C library that program runs on (glibc, musl, ...),
// not the ones of whatever runs the tests.
//
//   quorvex_error_text CODE...
//
// CODE is decimal. Exit status 2 for a wrong command line.

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: quorvex_error_text CODE...\n", stderr);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long code = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || code < 0 || code > 0x7FFFFFFFL) {
            std::fprintf(stderr, "quorvex_error_text: not a code: %s\n", argv[i]);
            return 2;
        }
        std::printf("%s\n", std::strerror(static_cast<int>(code)));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
