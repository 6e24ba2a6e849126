// program FILE with a series write-back, through the command layer, against the simulated pager
// in virtual time and with real files.

#include "codeplug/DefaultCodeplug.h"
#include "commands/ProgramFile.h"
#include "sim/CodeplugText.h"
#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace tarnholm;
using namespace tarnholm::commands;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The address of code A in the codeplug file at path.
long long addressInFile(const fs::path& path) {
    std::string error;
    const auto image = sim::readCodeplugFile(readAll(path), error);
    return image ? image->capcodeAddress(0) : -1;
}

std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// A scratch folder with a codeplug file whose code A is at `address`, saved by the programmer.
struct Folder {
    fs::path dir;
    explicit Folder(const std::string& name) {
        dir = fs::temp_directory_path() /
              ("tarnholm-commands-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
    fs::path codeplug(const std::string& name, u32 address) const {
        CodeplugImage image;
        PagerData data;
        FileBuffers buffers;
        RecordingPrompter prompter;
        NullProgress progress;
        startFromDefault(image, data);
        image.setCapcodeAddress(0, address);
        image.setCodeOff(0, false);
        FileContext ctx{image, data, buffers, prompter, progress};
        const SaveOutcome saved = saveFile(ctx, (dir / "seed.dat").string());
        EXPECT_EQ(saved.status, SaveStatus::Saved);
        fs::rename(dir / "seed.dat", dir / name);
        return dir / name;
    }
};

// One programmer and one simulated pager on a virtual clock.
struct Bench {
    CodeplugImage image = defaultCodeplug();
    EditorState state;
    FileBuffers buffers;
    RecordingPrompter prompter;
    NullProgress progress;
    FileContext files{image, state, buffers, prompter, progress};
    EditorModel editor{image, state, prompter};
    sim::SimPager pager;
    VirtualClock clock;
    sim::SimPort port{pager, clock};
    PagerLink link;
    PagerSession session{port, clock, link, prompter, progress, {}};

    Bench() {
        startFromDefault(image, state);
        editor.refreshPage(0);
    }
    ProgramFileResult program(const fs::path& file, std::optional<bool> answer, int step = 2) {
        ProgramFileRequest request;
        request.file = file;
        request.series = SeriesSettings{false, {step, 0, 0, 0, 0, 0}};
        request.answer = answer;
        return programFile(editor, files, session, request);
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : prompter.boxes)
            out.push_back(b.text);
        return out;
    }
};

std::string with(const char* text, const fs::path& file) {
    std::string out = text;
    return out.replace(out.find("%s"), 2, file.string());
}

} // namespace

TEST(ProgramFile, SeriesWritesTheNextAddressesIntoTheFileWhateverItsName) {
    struct Answer {
        const char* flag;
        std::optional<bool> answer;
    };
    const Answer answers[] = {{"--yes", true}, {"--no", false}, {"neither", std::nullopt}};
    for (const char* name : {"x.dat", "x.Dat", "x.DAT", "x.txt"}) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(name) + " " + a.flag);
            Folder folder("table");
            const fs::path file = folder.codeplug(name, 1000);
            Bench b;
            const ProgramFileResult r = b.program(file, a.answer);

            // The pager got this file's addresses in every case.
            EXPECT_TRUE(r.outcome.success);
            EXPECT_EQ(b.pager.image().capcodeAddress(0), 1000u);
            EXPECT_EQ(r.status, CommandStatus::Ok);
            const bool written = a.answer != false;
            if (written) {
                // FILE itself holds the next pager's addresses; the old one is FILE.bak.
                EXPECT_EQ(addressInFile(file), 1002);
                EXPECT_EQ(addressInFile(file.string() + ".bak"), 1000);
                EXPECT_EQ(filesIn(folder.dir),
                          (std::set<std::string>{name, std::string(name) + ".bak"}));
                EXPECT_EQ(r.addresses.front(), "Code A: 0001002");
                EXPECT_TRUE(r.notes.empty());
            } else {
                EXPECT_EQ(addressInFile(file), 1000);
                EXPECT_EQ(filesIn(folder.dir), std::set<std::string>{name});
                EXPECT_TRUE(r.addresses.empty());
                EXPECT_EQ(r.notes, std::vector<std::string>{with(kAddressesNotAdvanced, file)});
            }
        }
    }
}

TEST(ProgramFile, AFailedWriteBackSaysTheAddressesWereNotSaved) {
    Folder folder("failed");
    const fs::path file = folder.codeplug("x.Dat", 1000);
    // The backup cannot be made (a folder has its name), so the file is not replaced.
    fs::create_directory(file.string() + ".bak");
    Bench b;
    const ProgramFileResult r = b.program(file, true);
    EXPECT_TRUE(r.outcome.success);
    EXPECT_EQ(r.status, CommandStatus::Failed);
    EXPECT_EQ(r.notes, std::vector<std::string>{with(kAddressesNotSaved, file)});
    EXPECT_EQ(addressInFile(file), 1000);
    EXPECT_TRUE(r.addresses.empty());
}

TEST(ProgramFile, SeriesAtTheEndOfTheRangeStopsWithoutWritingBack) {
    Folder folder("end");
    const fs::path file = folder.codeplug("x.dat", 2097150);
    Bench b;
    const ProgramFileResult r = b.program(file, std::nullopt, 2);
    EXPECT_TRUE(r.outcome.success);
    EXPECT_TRUE(r.outcome.seriesEnded);
    EXPECT_EQ(r.status, CommandStatus::Failed);
    EXPECT_EQ(b.boxTexts().back(), seriesEndMessage(0, 2097152, false));
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("the addresses were not advanced"), std::string::npos);
    EXPECT_EQ(addressInFile(file), 2097150);
    EXPECT_EQ(filesIn(folder.dir), std::set<std::string>{"x.dat"});
}

TEST(ProgramFile, SeriesOfTwelveFromBelowTheReservedWindowNeverRepeatsAnAddress) {
    Folder folder("series");
    const fs::path file = folder.codeplug("series.Dat", 2007660);
    std::vector<u32> programmed;
    for (int pager = 0; pager < 12; ++pager) {
        Bench b;
        const ProgramFileResult r = b.program(file, std::nullopt, 1);
        ASSERT_EQ(r.status, CommandStatus::Ok) << pager;
        programmed.push_back(b.pager.image().capcodeAddress(0));
    }
    const std::vector<u32> expected = {2007660, 2007661, 2007662, 2007663, 2007672, 2007673,
                                       2007674, 2007675, 2007676, 2007677, 2007678, 2007679};
    EXPECT_EQ(programmed, expected);
}

TEST(ProgramFile, ResetAnsweredWithTheModelTextAndANakIsProgrammedButUnconfirmed) {
    Folder folder("reset");
    const fs::path file = folder.codeplug("x.dat", 1000);
    Bench b;
    std::vector<u8> modelThenNak = {'R', 'Q', '7', '3', '9', '-', 0x15};
    b.pager.setResetAnswers({modelThenNak, modelThenNak, modelThenNak});
    ProgramFileRequest request;
    request.file = file;
    const ProgramFileResult r = programFile(b.editor, b.files, b.session, request);
    EXPECT_TRUE(r.outcome.success);
    EXPECT_FALSE(r.outcome.resetConfirmed);
    EXPECT_EQ(r.status, CommandStatus::ResetUnconfirmed);
    EXPECT_EQ(b.boxTexts(),
              (std::vector<std::string>{"Codeplug  Programmed  Successfully!", kResetUnconfirmed}));
    EXPECT_EQ(b.pager.countOf(sim::Exchange::Reset), 3);
}
