// Fuzz target over the switch parser and the program's whole entry. The
// fuzzer's bytes, split at each zero byte (at most kMaxArguments parts), are
// the command-line arguments after the program's name.
//
// 1. cCommandLine over those texts exactly as given. It must agree with
//    ParseSwitchArg taken one argument at a time: the leading switches and
//    nothing after them, each letter given with the value of its first
//    occurrence, the plain arguments being the caller's own texts in order,
//    and the warning state following the marks.
// 2. RunQuorvex over the same texts with two changes that keep every file it
//    touches inside this process's scratch directory: each "/" becomes "-"
//    (an equivalent switch prefix), and each plain argument becomes the name
//    of an entry of the scratch directory. That directory holds a dump that
//    renders with the default layout ("in"), an empty file ("e"), a short
//    file ("s") and a directory ("d"). Every run must end with status 0 or
//    1; status 1 with a "!" line in the report and no file made for an
//    output name when the run stopped before "Creating bitmap..."; status 0
//    with the success line and a complete picture; and the file named as the
//    input must be byte for byte what it was, whatever the output name.
//
// The arguments are exact-size heap blocks, so that a read past the end of
// one is an AddressSanitizer finding.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Entry.h"
#include "FuzzSupport.h"
#include "cCommandLine.h"
#include "job/DumpLayout.h"

namespace {

constexpr std::size_t kMaxArguments = 32;

std::vector<std::string> SplitArguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> texts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && texts.size() < kMaxArguments; ++i) {
        if (i == size || data[i] == 0) {
            if (i < size || start < size) {
                texts.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
            }
            start = i + 1;
        }
    }
    return texts;
}

void CheckParser(const std::vector<std::string>& texts) {
    std::vector<std::string> all{"quorvex"};
    all.insert(all.end(), texts.begin(), texts.end());
    const fuzz::ArgumentArray argv(all);
    const char* const* arg = argv.Pointers();
    cCommandLine commandLine(argv.Count(), arg);

    // The leading switches, one argument at a time.
    bool given[26] = {};
    const char* firstValue[26] = {};
    bool repeated = false;
    std::int32_t switches = 0;
    for (std::int32_t i = 1; i < argv.Count(); ++i) {
        char letter = 0;
        const char* value = arg[i];  // a value ParseSwitchArg must overwrite
        if (!ParseSwitchArg(arg[i], &letter, &value)) {
            break;
        }
        if (letter < 'a' || letter > 'z') {
            fuzz::Fail("ParseSwitchArg gave a letter outside a-z for \"" + all[i] + "\"");
        }
        if (value != nullptr && (value <= arg[i] || value > arg[i] + std::strlen(arg[i]))) {
            fuzz::Fail("ParseSwitchArg gave a value outside its argument \"" + all[i] + "\"");
        }
        const int slot = letter - 'a';
        if (given[slot]) {
            repeated = true;
        } else {
            given[slot] = true;
            firstValue[slot] = value;
        }
        ++switches;
    }

    if (commandLine.GetArgCount() != argv.Count() - 1 - switches) {
        fuzz::Fail("plain argument count " + std::to_string(commandLine.GetArgCount()) + " after " +
                   std::to_string(switches) + " switches of " + std::to_string(argv.Count() - 1) +
                   " arguments");
    }
    for (std::int32_t i = 0; i < commandLine.GetArgCount(); ++i) {
        if (commandLine.GetArg(i) != arg[1 + switches + i]) {
            fuzz::Fail("plain argument " + std::to_string(i) + " is not the caller's text");
        }
    }
    bool anyGiven = false;
    for (int slot = 0; slot < 26; ++slot) {
        for (const char letter : {static_cast<char>('a' + slot), static_cast<char>('A' + slot)}) {
            static const char untouched[] = "untouched";
            const char* value = untouched;
            const bool found = commandLine.GetSwitchValue(letter, &value);
            if (found != given[slot] || (found && value != firstValue[slot]) ||
                (!found && value != untouched)) {
                fuzz::Fail(std::string("GetSwitchValue disagrees for the letter ") + letter);
            }
        }
        anyGiven = anyGiven || given[slot];
    }
    if (commandLine.HasSwitchWarnings() != anyGiven) {
        fuzz::Fail("HasSwitchWarnings before any switch was marked used");
    }
    // Marking every given switch, twice, leaves only the repeats to report.
    for (int pass = 0; pass < 2; ++pass) {
        for (int slot = 0; slot < 26; ++slot) {
            if (given[slot]) {
                commandLine.MarkSwitchUsed(static_cast<char>('a' + slot));
            }
        }
        std::ostringstream report;
        commandLine.ReportSwitchWarnings(report);
        if (commandLine.HasSwitchWarnings() != repeated || report.str().empty() == repeated ||
            report.str().find("Ignored options") != std::string::npos) {
            fuzz::Fail("switch warnings after every switch was marked used: \"" + report.str() +
                       "\"");
        }
    }
}

// ---- The entry over the scratch directory -------------------------------

const std::filesystem::path& Dir() { return fuzz::ScratchDir(); }

struct FixtureFile {
    const char* name;
    std::string bytes;
};

// A dump that renders with the default layout and has out-boxes on the
// lattice's border.
std::string MakeDump() {
    std::string dump(65536, '\0');
    std::uint32_t state = 12345;
    for (char& byte : dump) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    const DumpLayout defaults;
    for (std::uint32_t tile = 0; tile < 880; tile += 7) {
        dump[defaults.lattice + tile] = static_cast<char>(4 + tile % 2);
    }
    return dump;
}

const std::vector<FixtureFile>& FixtureFiles() {
    static const std::vector<FixtureFile> files{
        {"in", MakeDump()},
        {"e", std::string()},
        {"s", std::string(0x40, 'S')},
    };
    return files;
}

bool IsFixture(const std::string& name) {
    if (name == "d") {
        return true;
    }
    for (const FixtureFile& file : FixtureFiles()) {
        if (name == file.name) {
            return true;
        }
    }
    return false;
}

// Puts the scratch directory back: only the fixtures, each as made.
void ResetScratch() {
    std::error_code error;
    std::vector<std::filesystem::path> extra;
    for (const auto& entry : std::filesystem::directory_iterator(Dir(), error)) {
        if (!IsFixture(entry.path().filename().string())) {
            extra.push_back(entry.path());
        }
    }
    for (const auto& path : extra) {
        std::filesystem::remove_all(path, error);
    }
    for (const FixtureFile& file : FixtureFiles()) {
        const std::filesystem::path path = Dir() / file.name;
        if (fuzz::ReadAll(path) != file.bytes) {
            fuzz::WriteAll(path, file.bytes);
        }
    }
    std::filesystem::create_directory(Dir() / "d", error);
}

const std::string* FixtureBytes(const std::string& name) {
    for (const FixtureFile& file : FixtureFiles()) {
        if (name == file.name) {
            return &file.bytes;
        }
    }
    return nullptr;
}

void CheckEntry(const std::vector<std::string>& texts) {
    static const bool ready = [] {
        ResetScratch();
        // A plain argument must not turn into a switch by taking the
        // directory's path in front of it.
        if (ParseSwitchArg((Dir().string() + "/x").c_str())) {
            fuzz::Fail("the scratch directory's path reads as a switch: " + Dir().string());
        }
        return true;
    }();
    (void)ready;

    std::vector<std::string> all{"quorvex"};
    std::vector<std::string> plainNames;  // entries of the scratch directory
    bool inSwitches = true;
    for (std::string text : texts) {
        for (char& c : text) {
            if (c == '/') {
                c = '-';
            }
        }
        if (inSwitches && ParseSwitchArg(text.c_str())) {
            all.push_back(text);
            continue;
        }
        inSwitches = false;
        plainNames.push_back(text);
        all.push_back(Dir().string() + "/" + text);
    }
    const bool twoNames = plainNames.size() == 2;
    const std::filesystem::path outputPath =
        twoNames ? std::filesystem::path(all.back()) : std::filesystem::path();
    std::error_code error;
    const bool outputExisted = twoNames && std::filesystem::exists(outputPath, error);

    const fuzz::ArgumentArray argv(all);
    int status = -1;
    std::string report;
    {
        fuzz::CoutCapture capture;
        status = RunQuorvex(argv.Count(), argv.Pointers());
        report = capture.Text();
    }

    if (status != 0 && status != 1) {
        fuzz::Fail("exit status " + std::to_string(status));
    }
    if (twoNames) {
        const std::string* original = FixtureBytes(plainNames[0]);
        if (original != nullptr && fuzz::ReadAll(Dir() / plainNames[0]) != *original) {
            fuzz::Fail("the run changed its input \"" + plainNames[0] + "\" (output \"" +
                       plainNames[1] + "\")");
        }
    }
    if (status == 1) {
        if (report.compare(0, 1, "!") != 0 && report.find("\n!") == std::string::npos) {
            fuzz::Fail("status 1 without a \"!\" line:\n" + report);
        }
        if (twoNames && !outputExisted &&
            report.find("Creating bitmap...\n") == std::string::npos &&
            std::filesystem::exists(outputPath, error)) {
            fuzz::Fail("a run refused before the bitmap left \"" + plainNames[1] + "\"");
        }
    } else {
        const std::string success = "Bitmap created successfully.\n";
        if (!twoNames || report.size() < success.size() ||
            report.compare(report.size() - success.size(), success.size(), success) != 0) {
            fuzz::Fail("status 0 without the success line at the end:\n" + report);
        }
        fuzz::CheckPicture(outputPath);
    }
    if (twoNames) {
        ResetScratch();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> texts = SplitArguments(data, size);
    CheckParser(texts);
    CheckEntry(texts);
    return 0;
}
