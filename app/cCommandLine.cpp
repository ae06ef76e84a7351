/*
 * Sorts the arguments once, in the constructor, into one slot per letter and a list of plain
 * arguments; the other methods work on that result. Slots and list keep pointers into the argv
 * strings, not copies, so argv must outlive the object. Looking a switch up does not count as
 * using it: the caller must also mark it before asking for warnings, or it is listed as ignored.
 */
#include "cCommandLine.h"

#include <cctype>
#include <cstring>
#include <ostream>

bool ParseSwitchArg(const char* arg, char* letter, const char** value) {
    const std::size_t length = std::strlen(arg);
    // Three characters can't be a switch: "/b:" has a colon but no value, so it becomes a plain
    // argument and ends switch parsing.
    if (length < 2 || length == 3) {
        return false;
    }
    if (arg[0] != '/' && arg[0] != '-') {
        return false;
    }
    char folded = arg[1];
    if (folded >= 'A' && folded <= 'Z') {
        folded = static_cast<char>(folded - 'A' + 'a');
    }
    if (folded < 'a' || folded > 'z') {
        return false;
    }
    // The letter and "no value" are written as soon as the letter is known,
    // so a well-lettered argument with a bad third byte ("/bx:1") leaves them
    // set although it is not a switch.
    if (letter != nullptr) {
        *letter = folded;
    }
    if (value != nullptr) {
        *value = nullptr;
    }
    if (length == 2) {
        return true;
    }
    // A path such as "/tmp/x" fails here, its third byte being 'm', and so stays a plain argument.
    if (arg[2] != ':') {
        return false;
    }
    if (value != nullptr) {
        *value = arg + 3;
    }
    return true;
}

cCommandLine::cCommandLine(std::int32_t argc, const char* const* argv) {
    if (argc < 2) {
        return;
    }
    std::int32_t index = 1;
    for (; index < argc; ++index) {
        char letter = 0;
        const char* value = nullptr;
        if (!ParseSwitchArg(argv[index], &letter, &value)) {
            break;
        }
        // The parser hands back only 'a' to 'z', which keeps the index within 0 to 25.
        SwitchSlot& slot = slots[letter - 'a'];
        if (!slot.given) {
            slot.given = true;
            slot.value = value;
            ++givenCount;
            ++unusedCount;
        } else {
            // The first occurrence wins; later values are dropped.
            ++slot.repeats;
            ++repeatCount;
        }
    }
    // Switch parsing stops for good at the first argument that is not one.
    for (; index < argc; ++index) {
        args.push_back(argv[index]);
    }
}

int cCommandLine::SlotIndex(char letter) {
    // The cast matters where char is signed: tolower is undefined for negative values other than
    // EOF.
    const int folded = std::tolower(static_cast<unsigned char>(letter));
    return (folded >= 'a' && folded <= 'z') ? folded - 'a' : -1;
}

bool cCommandLine::GetSwitchValue(char letter, const char** value) const {
    if (givenCount == 0) {
        return false;
    }
    const int index = SlotIndex(letter);
    if (index < 0 || !slots[index].given) {
        return false;
    }
    if (value != nullptr) {
        *value = slots[index].value;
    }
    return true;
}

void cCommandLine::MarkSwitchUsed(char letter) {
    if (givenCount == 0) {
        return;
    }
    const int index = SlotIndex(letter);
    if (index < 0 || !slots[index].given) {
        return;
    }
    // Marking a letter twice must lower the count only once, or HasSwitchWarnings would go wrong.
    if (!slots[index].used) {
        slots[index].used = true;
        --unusedCount;
    }
}

bool cCommandLine::HasSwitchWarnings() const { return unusedCount != 0 || repeatCount != 0; }

void cCommandLine::ReportSwitchWarnings(std::ostream& out) const {
    if (!HasSwitchWarnings()) {
        return;
    }
    bool any = false;
    // Walking the slots lists letters alphabetically, each once however often repeated.
    for (int i = 0; i < 26; ++i) {
        if (slots[i].repeats > 0) {
            out << (any ? ", " : "Repeated options: ") << '/' << static_cast<char>('a' + i);
            any = true;
        }
    }
    if (any) {
        out << ". First occurence used!\n";
    }
    any = false;
    for (int i = 0; i < 26; ++i) {
        if (slots[i].given && !slots[i].used) {
            out << (any ? ", " : "Ignored options options: ") << '/' << static_cast<char>('a' + i);
            any = true;
        }
    }
}

std::int32_t cCommandLine::GetArgCount() const { return static_cast<std::int32_t>(args.size()); }

const char* cCommandLine::GetArg(std::int32_t index) const {
    // A negative index converts to a huge one, so at() throws std::out_of_range for it too.
    return args.at(static_cast<std::size_t>(index));
}
