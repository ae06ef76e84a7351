#include "CavesJob.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "CaveSheet.h"
#include "CavesJson.h"
#include "CavesText.h"
#include "GameTable.h"
#include "LearnedTiles.h"
#include "StandardStreams.h"
#include "cFile.h"
#include "cFileMapping.h"
#include "cFileStamp.h"
#include "cHeldOutput.h"
#include "cMappedView.h"
#include "job/CaveDrawing.h"
#include "job/CaveInput.h"
#include "job/CaveRun.h"
#include "job/CaveStreams.h"
#include "job/CaveTableRead.h"
#include "outputs/cEncodedFile.h"

namespace {

constexpr std::uint32_t kInputFlags =
    cFile::openRead | cFile::openShareRead | cFile::openKeepExisting;

constexpr const char* kOutputGone = "!Output file was removed or replaced during the run!";

// The blocks of the live cave and the RAM, copied out of the dump, and every
// check on the dump made; nothing of the output exists yet.
bool CopyAndCheckDump(CaveRun& run, Drawing& drawing, DumpRam& ram) {
    cFileMapping inputMapping;
    cMappedView inputView;
    if (!MapInputAsMeasured(run, inputMapping, inputView) || !ViewHoldsInput(run, inputView) ||
        !CopyBlocks(drawing, inputView)) {
        return false;
    }
    bool unchanged = drawing.unchanged;
    return CopyDumpRam(run.window, inputView, ram, unchanged) && InputUnchanged(run, unchanged);
}

// The caves an output holds, their maps built: the one of --cave or all,
// with the level of --level or all five.
std::vector<GameCave> Chosen(const std::vector<GameCave>& caves, const CavesTarget& target,
                             bool oneLevel) {
    std::vector<GameCave> chosen;
    for (const GameCave& cave : caves) {
        if (target.cave < 0 || static_cast<int>(cave.playIndex) == target.cave) {
            chosen.push_back(oneLevel ? WithLevels(cave, target.level, target.level)
                                      : WithLevels(cave, 1, kGameLevels));
        }
    }
    return chosen;
}

// The sheet of the chosen caves at the target's level, in the graphics
// learned from the live cave, and its report lines.
std::string MakeSheet(const Drawing& drawing, const std::vector<GameCave>& caves,
                      const CavesTarget& target) {
    LearnedTiles tiles;
    if (drawing.markBoxes) {
        tiles = LearnTiles({drawing.blocks.lattice, drawing.blocks.cave, drawing.blocks.charSet});
    }
    std::vector<SheetCave> sheet;
    std::string order;
    for (const GameCave& cave : caves) {
        const GameLevel& level = cave.levels.front();
        sheet.push_back({LevelHeading(cave, level),
                         cave.intermission,
                         {cave.colours[0], cave.colours[1], cave.colours[2]},
                         level.map});
        order += (order.empty() ? "" : ", ") + cave.name;
    }
    Say(("Sheet of level " + std::to_string(target.level) + ": " + order).c_str());
    std::vector<std::string> legend;
    legend.push_back("Level " + std::to_string(target.level) +
                     ", drawn in the graphics the live cave shows for each element.");
    if (!tiles.AnyLearned()) {
        Say("Learned from the live cave: nothing (no lattice in the dump)");
        legend.push_back("No element was learned: the dump holds no lattice.");
    }
    const std::string unlearned = tiles.UnlearnedList();
    if (!unlearned.empty()) {
        Say(("Not learned from the live cave, drawn as a letter in a grey box: " + unlearned)
                .c_str());
        legend.push_back("Not learned from the live cave, drawn as its letter in a grey box: " +
                         unlearned + ".");
    }
    return SheetPng(sheet, tiles, legend);
}

// Whether the table holds the cave the target asks for (or any cave).
bool HoldsChosen(const GameRead& game, const CavesTarget& target) {
    if (target.cave < 0) {
        return !game.caves.empty() || Refuse("!No cave of the table could be read!");
    }
    return game.table->CaveAt(static_cast<unsigned>(target.cave)) != nullptr ||
           Refuse(("!" + CaveNameOfPlayIndex(static_cast<unsigned>(target.cave)) +
                   " is left out: it could not be read!")
                      .c_str());
}

// The output's bytes, made whole; false after a refusal.
bool MakeOutput(const Drawing& drawing, const GameRead& game, const CavesTarget& target,
                std::string& bytes) {
    if (!HoldsChosen(game, target)) {
        return false;
    }
    switch (target.format) {
        case CavesFormat::game:
            bytes = GameBdFile(game, target.inputName, target.cave);
            return true;
        case CavesFormat::text:
            bytes = CavesTextFile(Chosen(game.caves, target, target.levelGiven));
            return true;
        case CavesFormat::json:
            bytes = CavesJsonFile(Chosen(game.caves, target, target.levelGiven));
            return true;
        case CavesFormat::sheet:
            bytes = MakeSheet(drawing, Chosen(game.caves, target, true), target);
            return true;
        case CavesFormat::none:
            break;
    }
    return false;
}

// A file that nobody can find is no success either.
bool OutputStillNamed(const cFile& output) {
    return cFileStamp(output).IsNamedBy(output.GetFullPath().c_str()) || Refuse(kOutputGone);
}

// The output written through the file library, made at its final length
// by the create-always open: refused as one of the standard streams, stored
// under the fault guard, still named.
bool WriteFile(CaveRun& run, const char* outputName, const std::string& bytes) {
    cEncodedFile encoded(outputName, static_cast<std::uint32_t>(bytes.size()));
    return CheckOpenedOutput(run, encoded.GetFile()) &&
           (encoded.Store(bytes) || Refuse(kOutputFault)) && OutputStillNamed(encoded.GetFile());
}

// The output written to standard output through the file library, the
// bytes as they are; a failed write raises as any file's.
void WriteStandardOutput(const std::string& bytes) {
    StandardOutputFile()->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace

int MakeCaves(const DumpLayout& layout, const CavesTarget& target, cHeldOutput& report) {
    if (target.outputName != nullptr &&
        !CheckStreamsByName(report, target.inputName, target.outputName)) {
        return 1;
    }
    cFile input(target.inputName, kInputFlags);
    CaveRun run(layout, report, input);
    std::uint16_t origin = 0;
    if (target.outputName == nullptr) {
        // The output or the report would go into the dump: a report that
        // would is not written at all.
        const std::uint32_t streams = StandardStreamsOf(input);
        if ((streams & kStandardError) != 0) {
            return 1;
        }
        if ((streams & kStandardOutput) != 0) {
            Refuse("!Input file is the program's standard output!");
            return 1;
        }
    }
    if (!ReleaseReport(run) || !MeasureInput(run) || !ReadContents(run, origin) ||
        !CheckBlocks(run, origin)) {
        return 1;
    }
    Drawing drawing{&run.window, &layout, run.window.Covers(layout.lattice, kLatticeBytes), {}};
    DumpRam ram;
    if (!CopyAndCheckDump(run, drawing, ram)) {
        return 1;
    }
    GameRead game;
    if (!ReadGameTable(ram, game)) {
        return 1;
    }
    std::string bytes;
    if (!MakeOutput(drawing, game, target, bytes)) {
        return 1;
    }
    if (target.outputName == nullptr) {
        WriteStandardOutput(bytes);
    } else if (!WriteFile(run, target.outputName, bytes)) {
        return 1;
    }
    Say("Output created successfully.");
    return 0;
}
