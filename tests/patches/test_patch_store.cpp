// The patch store: image files checked on load, stand-ins only when asked for, and Program Pager
// stopping before it writes anything when the image the pager needs is missing.

#include "codeplug/BandCheck.h"
#include "codeplug/DefaultCodeplug.h"
#include "commands/PagerCommands.h"
#include "editor/EditorModel.h"
#include "link/PagerSequences.h"
#include "patches/Patches.h"
#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnholm;
namespace fs = std::filesystem;

namespace {

class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern string must be writable;
        // after success it holds the name of a new, unique directory.
        std::string pattern = (fs::temp_directory_path() / "tarnholm-patches-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    // Removes the whole tree with the error_code overload, so a failed removal is ignored instead
    // of throwing from a destructor. Copying is deleted so that only one object ever removes the
    // tree.
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    fs::path operator/(const std::string& name) const { return m_path / name; }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Writes in binary mode so the CRLF breaks that hexOf puts in reach the file unchanged.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Renders bytes as two upper-case hex digits each, with a CRLF after every 40th byte. A 320-byte
// image therefore becomes 8 lines of 80 characters, and the last line also ends in CRLF.
std::string hexOf(const std::vector<u8>& bytes) {
    std::string out;
    char buf[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        out += buf;
        if (i % 40 == 39)
            out += "\r\n";
    }
    return out;
}

// The stand-in image of a version as a patch file would hold it.
std::vector<u8> standIn(int fw) {
    // The returned pointer is dereferenced without a check, so it relies on withStandIns holding
    // an image for every version the tests pass in.
    return PatchStore::withStandIns().patchFor(fw)->bytes;
}

// Restores the stand-ins the tests run with, whatever a test configured.
struct StoreGuard {
    ~StoreGuard() { configurePatches(PatchStore::withStandIns()); }
};

} // namespace

TEST(PatchStore, ImageFileChecks) {
    using Edit = std::function<void(std::vector<u8>&)>;
    // Recomputes invertedSum16 over bytes 0..317 and stores it high byte first in bytes 318 and
    // 319. A case that edits one byte is then refused for that byte and not for its checksum.
    auto fixSum = [](std::vector<u8>& b) {
        const u16 sum = invertedSum16(b.data(), 318);
        b[318] = u8(sum >> 8);
        b[319] = u8(sum);
    };
    struct Case {
        const char* name;
        int firmware;
        Edit edit;
        // Expected substring of the parser's error message.
        const char* error; // nullptr: accepted
    };
    const Case cases[] = {
        {"10204 as delivered", 10204, nullptr, nullptr},
        {"10205 as delivered", 10205, nullptr, nullptr},
        {"10206 as delivered", 10300, nullptr, nullptr},
        {"one byte short", 10205, [](std::vector<u8>& b) { b.pop_back(); },
         "does not hold exactly 320 bytes"},
        {"one byte more", 10205, [](std::vector<u8>& b) { b.push_back(0); },
         "does not hold exactly 320 bytes"},
        {"leading bytes", 10205,
         [&](std::vector<u8>& b) {
             // Only byte 3 of the leading eight changes, and fixSum keeps the checksum valid, so
             // the prefix check is the one that fails.
             b[3] = 0x08;
             fixSum(b);
         },
         "does not begin with C9 0B D0 07 97 06 1C F7"},
        {"filler", 10204,
         [&](std::vector<u8>& b) {
             // 0x61 replaces the expected 0x60 filler at offset 300.
             b[300] = 0x61;
             fixSum(b);
         },
         "byte 300 is not the 0x60 filler"},
        {"another version's image", 10204, [](std::vector<u8>& b) { b = standIn(10205); },
         "byte 38 is not the 0x60 filler"},
        {"trailer version", 10206,
         [&](std::vector<u8>& b) {
             // Byte 317 is rewritten with the checksum repaired, so only the trailer check can
             // object.
             b[317] = 0x05;
             fixSum(b);
         },
         "it ends in 05"},
        {"checksum", 10206, [](std::vector<u8>& b) { b[20] ^= 0x01; },
         "do not add up to its checksum"},
    };
    // SCOPED_TRACE tags each failure with the case name, because all cases share one set of
    // assertions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> bytes = standIn(c.firmware);
        if (c.edit)
            c.edit(bytes);
        // The firmware number passed here decides which image the bytes are checked against, as
        // the "another version's image" case shows.
        const PatchImageText parsed = parsePatchImage(hexOf(bytes), c.firmware);
        if (!c.error) {
            ASSERT_TRUE(parsed.bytes.has_value()) << parsed.error;
            EXPECT_EQ(*parsed.bytes, standIn(c.firmware));
            continue;
        }
        // Beyond the missing bytes, the error text must contain the case's phrase, so each case
        // fails for its own reason.
        EXPECT_FALSE(parsed.bytes.has_value());
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
    // The text form: any case, white space between bytes but not inside one, nothing else.
    std::string lower = hexOf(standIn(10204));
    for (char& ch : lower)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // Lower-case digits and white space around the whole text are accepted.
    EXPECT_TRUE(parsePatchImage(" " + lower + "\n", 10204).bytes.has_value());
    // A space between the two digits of the first byte splits that byte and is refused.
    EXPECT_FALSE(parsePatchImage("C 9" + hexOf(standIn(10204)).substr(2), 10204).bytes);
    // Any character that is neither a hex digit nor white space, here a trailing '#', makes the
    // whole file fail.
    EXPECT_FALSE(parsePatchImage(hexOf(standIn(10204)) + "#", 10204).bytes);
}

TEST(PatchStore, ImagesComeFromTheFirstFolderThatHoldsAGoodFile) {
    ScratchDir beside, user;
    // The beside folder holds a good 10205, a damaged 10206 and a named pipe as 10204. The user
    // folder holds a good 10206, which must be found once the damaged copy is refused.
    writeFile(beside / "patch-10205.hex", hexOf(standIn(10205)));
    std::vector<u8> damaged = standIn(10206);
    damaged[100] ^= 0xFF;
    writeFile(beside / "patch-10206.hex", hexOf(damaged));
    writeFile(user / "patch-10206.hex", hexOf(standIn(10206)));
    ASSERT_EQ(::mkfifo((beside / "patch-10204.hex").c_str(), 0600), 0);

    const PatchStore store = PatchStore::fromFolders({beside.path(), user.path()});
    EXPECT_FALSE(store.standIns());
    EXPECT_EQ(store.patchFor(10100), nullptr);
    ASSERT_NE(store.patchFor(10150), nullptr);
    // 10150 is served a fixed four-byte patch even though neither folder holds a file for it.
    EXPECT_EQ(store.patchFor(10150)->bytes, (std::vector<u8>{0x60, 0x02, 0xFF, 0x9D}));
    EXPECT_EQ(store.patchFor(10204), nullptr); // a named pipe is no image (and no hang)
    ASSERT_NE(store.patchFor(10205), nullptr);
    EXPECT_EQ(store.patchFor(10205)->bytes, standIn(10205));
    ASSERT_NE(store.patchFor(10300), nullptr);
    // 10300 is served the 10206 image from the user folder, since the beside copy fails its
    // checksum.
    EXPECT_EQ(store.patchFor(10300)->bytes, standIn(10206));

    // A box is produced only when a file is needed and none was found good.
    EXPECT_FALSE(store.missingPatchBox(10100));
    EXPECT_FALSE(store.missingPatchBox(10150));
    EXPECT_FALSE(store.missingPatchBox(10205));
    const std::optional<MessageBox> box = store.missingPatchBox(10204);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "Error");
    // The box names the version, the file, why each candidate was refused, every folder searched
    // in order, and that the pager is untouched.
    for (const std::string& part :
         {std::string("firmware version 10204"), std::string("\"patch-10204.hex\""),
          "\"" + (beside / "patch-10204.hex").string() + "\" was refused: it is not a regular file",
          "Put it into \"" + (beside.path()).string() + "\" or \"" + user.path().string() + "\"",
          std::string("Nothing has been written to the pager.")})
        EXPECT_NE(box->text.find(part), std::string::npos) << part << "\n" << box->text;
}

TEST(PatchStore, StandInsOnlyWhenAskedFor) {
    ScratchDir program; // no patches folder
    // The variable's previous value is saved and put back at the end, so the test leaves the
    // environment as it found it.
    const char* saved = std::getenv(kTestPatchesVariable);
    const std::string before = saved ? saved : "";
    ::unsetenv(kTestPatchesVariable);
    EXPECT_EQ(startupPatchStore(false, program.path()).patchFor(10205), nullptr);
    EXPECT_NE(startupPatchStore(true, program.path()).patchFor(10205), nullptr);
    ::setenv(kTestPatchesVariable, "0", 1);
    EXPECT_FALSE(startupPatchStore(false, program.path()).standIns());
    ::setenv(kTestPatchesVariable, "1", 1);
    EXPECT_TRUE(startupPatchStore(false, program.path()).standIns());
    if (saved)
        ::setenv(kTestPatchesVariable, before.c_str(), 1);
    else
        ::unsetenv(kTestPatchesVariable);
    // The first default folder is the patches folder beside the program.
    EXPECT_EQ(defaultPatchFolders(program.path()).front(), program / "patches");
}

// An installed program (PREFIX/bin) finds the images in PREFIX/share/tarnholmp/patches, after
// the folder beside it and the user's; a program elsewhere never looks in a share folder.
TEST(PatchStore, InstalledProgramLooksInTheSystemFolderLast) {
    ScratchDir prefix, data;
    const fs::path bin = prefix / "bin";
    const fs::path system = prefix / "share" / "tarnholmp" / "patches";
    fs::create_directories(bin);
    fs::create_directories(system);
    fs::create_directories(data / "TarnholmP" / "patches");
    writeFile(system / "patch-10205.hex", hexOf(standIn(10205)));
    // The system folder's 10206 file would be refused anyway, but the user folder is searched
    // first and supplies the good copy.
    writeFile(system / "patch-10206.hex", hexOf(standIn(10205))); // wrong image for 10206
    writeFile(data / "TarnholmP" / "patches" / "patch-10206.hex", hexOf(standIn(10206)));

    // XDG_DATA_HOME points the user folder at data/TarnholmP/patches. It is restored before any
    // assertion runs, so an early ASSERT return cannot leave it changed.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string before = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    const std::vector<fs::path> folders = defaultPatchFolders(bin);
    const PatchStore installed = PatchStore::fromFolders(folders);
    // A program folder not named bin yields only two folders: its own patches folder and the
    // user's.
    const std::vector<fs::path> elsewhere = defaultPatchFolders(prefix / "share");
    if (saved)
        ::setenv("XDG_DATA_HOME", before.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(folders,
              (std::vector<fs::path>{bin / "patches", data / "TarnholmP" / "patches", system}));
    ASSERT_NE(installed.patchFor(10205), nullptr);
    EXPECT_EQ(installed.patchFor(10205)->bytes, standIn(10205));
    ASSERT_NE(installed.patchFor(10206), nullptr); // the user's copy comes first
    EXPECT_EQ(installed.patchFor(10206)->bytes, standIn(10206));
    EXPECT_EQ(installed.patchFor(10204), nullptr);
    const std::optional<MessageBox> box = installed.missingPatchBox(10204);
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find(" or \"" + system.string() + "\""), std::string::npos) << box->text;
    EXPECT_EQ(elsewhere.size(), 2u);
    EXPECT_EQ(elsewhere.front(), prefix / "share" / "patches");
}

namespace {

// One programmer and one simulated pager on a virtual clock.
struct Bench {
    // Members are built in declaration order. The editor refers to image, state and prompter, the
    // port to pager and clock, and the session to port, clock, link, prompter and gauge, so this
    // order must be kept.
    CodeplugImage image = defaultCodeplug();
    EditorState state;
    RecordingPrompter prompter;
    EditorModel editor{image, state, prompter};
    sim::SimPager pager;
    VirtualClock clock;
    sim::SimPort port{pager, clock};
    PagerLink link;
    NullProgress gauge;
    PagerSession session{port, clock, link, prompter, gauge, {}};

    // Derives the editor band from the image's band byte, normalizes the synth settings for it,
    // stamps the codeplug and shows page 0, then sets the text the simulated pager reports as its
    // firmware.
    explicit Bench(const char* firmware) {
        setEditorBand(state, image.byte(off::Band));
        normalizeSynth(image, state.bandClass, state.subBand, state.synth);
        image.setCodeplugStamp(kOwnStamp);
        editor.refreshPage(0);
        pager.setFirmwareText(firmware);
    }
    // Any Write or Reset exchange counts as touching the pager.
    bool wrote() const {
        for (const auto& e : pager.exchanges())
            if (e.kind == sim::Exchange::Write || e.kind == sim::Exchange::Reset)
                return true;
        return false;
    }
};

} // namespace

TEST(PatchStore, ProgramStopsBeforeWritingWhenTheImageIsMissing) {
    StoreGuard guard;
    ScratchDir program;
    // The patches subfolder of the scratch directory is never created, so the store holds no
    // images.
    configurePatches(PatchStore::fromFolders({program / "patches"}));
    {
        Bench b("TPS-PAGER  010205");
        // The memory snapshot proves afterwards that no byte of the pager changed.
        const auto memory = b.pager.memory();
        EXPECT_FALSE(commands::programPager(b.editor, b.session).success);
        // Exactly one box must appear, and it names both the file and the folder searched.
        ASSERT_EQ(b.prompter.boxes.size(), 1u);
        EXPECT_EQ(b.prompter.boxes[0].caption, "Error");
        EXPECT_NE(b.prompter.boxes[0].text.find("\"patch-10205.hex\""), std::string::npos);
        EXPECT_NE(b.prompter.boxes[0].text.find("\"" + (program / "patches").string() + "\""),
                  std::string::npos)
            << b.prompter.boxes[0].text;
        EXPECT_FALSE(b.wrote());
        EXPECT_EQ(b.pager.memory(), memory);
    }
    {
        // The minimal patch needs no file.
        Bench b("TPS-PAGER  010150");
        EXPECT_TRUE(commands::programPager(b.editor, b.session).success);
        EXPECT_TRUE(b.wrote());
    }
    // With the stand-ins (--test-patches) the same pager is programmed with its image.
    configurePatches(PatchStore::withStandIns());
    Bench b("TPS-PAGER  010205");
    ASSERT_TRUE(commands::programPager(b.editor, b.session).success);
    const std::vector<u8> image = standIn(10205);
    for (std::size_t i = 0; i < image.size(); ++i)
        ASSERT_EQ(b.pager.memory()[1536 + i], image[i]) << i;
}
