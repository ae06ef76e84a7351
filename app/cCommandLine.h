#pragma once
// cCommandLine: splits the command line into single-letter switches ("/" or
// "-", a letter, optionally ":" and a value) and plain arguments. Switches are
// recognised only at the front: the first argument that is not a well-formed
// switch and every argument after it are plain arguments.

#include <cstdint>
#include <iosfwd>
#include <vector>

// True when arg is a well-formed switch; writes the folded letter and the
// value (nullptr for a switch without a value) to the outputs supplied.
bool ParseSwitchArg(const char* arg, char* letter = nullptr, const char** value = nullptr);

class cCommandLine {
public:
    // argv[0], the program's own name, is skipped.
    cCommandLine(std::int32_t argc, const char* const* argv);
    virtual ~cCommandLine() = default;

    cCommandLine(const cCommandLine&) = delete;
    cCommandLine& operator=(const cCommandLine&) = delete;

    // True when the letter (either case) was given; writes the value of its
    // first occurrence (nullptr when it had none) when value is supplied.
    bool GetSwitchValue(char letter, const char** value = nullptr) const;
    void MarkSwitchUsed(char letter);
    bool HasSwitchWarnings() const;
    // Lists repeated switches, then switches never used. The caller ends the
    // report with one line end.
    void ReportSwitchWarnings(std::ostream& out) const;

    std::int32_t GetArgCount() const;
    const char* GetArg(std::int32_t index) const;

private:
    struct SwitchSlot {
        bool given = false;
        const char* value = nullptr;
        bool used = false;
        std::int32_t repeats = 0;
    };

    // The slot index of a letter (either case), or -1 for a character that
    // is not a letter.
    static int SlotIndex(char letter);

    SwitchSlot slots[26];
    std::int32_t givenCount = 0;
    std::vector<const char*> args;
    std::int32_t unusedCount = 0;
    std::int32_t repeatCount = 0;
};
