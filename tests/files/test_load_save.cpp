/*
 * Runs whole load and save operations against real files in a scratch directory. A Session starts
 * from the default codeplug and bundles image, pager state, buffers, a recording prompter and
 * progress into the FileContext shared by loadCodeplugFile and saveCodeplug. Its save helper plays
 * a file dialog that hands out names in order, then cancels, and counts how often it was asked.
 * Cases cover the .dat naming rule, the default start, save-then-load round trips, post-load
 * steps, line ends, refused or unreadable loads, replace questions with backups, failed writes,
 * unwritable targets and links. When SREC_CAT is defined, they also check agreement with an
 * external S-record tool.
 */
#include "TestSupport.h"

#include "codeplug/DefaultCodeplug.h"
#include "files/LoadSave.h"
#include "files/SRecord.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

using namespace tarnholm;
using namespace tarnholm::test;
namespace fs = std::filesystem;

namespace {

// The program's state as the window holds it, started from the default codeplug.
struct Session {
    CodeplugImage image;
    PagerData state;
    FileBuffers buffers;
    RecordingPrompter prompter;
    NullProgress progress;
    // Built from the members declared above it, which member order guarantees are constructed
    // first.
    FileContext ctx{image, state, buffers, prompter, progress};

    Session() { startFromDefault(image, state); }

    // A save dialog that gives the names in turn, then Cancel.
    SaveOutcome save(std::vector<std::string> names, const WriteAllFn& writeAll = writeAllToFd) {
        std::size_t next = 0;
        ++dialogs;
        return saveCodeplug(
            ctx,
            [&]() -> std::optional<std::string> {
                ++asked;
                if (next < names.size())
                    return names[next++];
                return std::nullopt;
            },
            writeAll);
    }
    // asked totals dialog calls across every save of this session; dialogs counts the save calls.
    int asked = 0;
    int dialogs = 0;
};

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Sorting makes the listing independent of directory order, so it can be compared with a fixed
    // vector.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(LoadSave, NameRule) {
    // Only the last extension is replaced, whatever its case, so "pager7.tar.gz" becomes
    // "pager7.tar.dat". A dot inside a folder name is left alone, and a trailing dot still gets
    // "dat".
    const std::pair<const char*, const char*> cases[] = {
        {"pager7", "pager7.dat"},
        {"pager7.txt", "pager7.dat"},
        {"pager7.DAT", "pager7.dat"},
        {"pager7.dat", "pager7.dat"},
        {"/tmp/a.b/pager7", "/tmp/a.b/pager7.dat"},
        {"dir/pager7.tar.gz", "dir/pager7.tar.dat"},
        {"pager7.", "pager7.dat"},
    };
    for (const auto& [chosen, expected] : cases)
        EXPECT_EQ(codeplugFileName(chosen), fs::path(expected)) << chosen;
}

TEST(LoadSave, StartFromDefault) {
    Session s;
    EXPECT_EQ(s.image.codeplugStampText(), "010209");
    EXPECT_EQ(s.state.codeplugVersionLabel, "010209");
    EXPECT_EQ(s.state.bandClass, defaultCodeplug().bandClass());
    EXPECT_EQ(s.state.subBand, defaultCodeplug().subBand());
    EXPECT_EQ(s.state.newScale, defaultCodeplug().newScale());
    EXPECT_FALSE(s.state.saveEnabled);
}

TEST(LoadSave, SaveThenLoadGivesBackTheWrittenBytes) {
    ScratchDir dir;
    Session s;
    s.image.setByte(26, 0x00);
    s.image.setCodeplugStamp("000001");
    s.state.firmwareVersion = 10203;
    const SaveOutcome saved = s.save({(dir / "pager7").string()});
    ASSERT_EQ(saved.status, SaveStatus::Saved);
    EXPECT_EQ(saved.path, dir / "pager7.dat");
    // A successful save also returns its battery texts.
    EXPECT_TRUE(saved.batteryTexts.has_value());
    EXPECT_TRUE(s.prompter.boxes.empty());
    EXPECT_TRUE(s.image.bit(26, 2));
    EXPECT_EQ(s.image.codeplugStampText(), "010209");
    EXPECT_EQ(s.image.firmwareStamp(), 10203);
    EXPECT_EQ(readAll(saved.path), s.buffers.text);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"pager7.dat"});

    Session l;
    // Both values are set away from their defaults so the load can be seen to reset them: firmware
    // version to 0 and the timer-rule flag to false.
    l.state.firmwareVersion = 10204;
    l.state.oorTimerRuleRan = true;
    ASSERT_EQ(loadCodeplugFile(saved.path, l.ctx), LoadStatus::Accepted);
    CodeplugImage expected = s.image;
    // Normalize runs after a load; the default's synthesizer bytes are already normal.
    EXPECT_EQ(l.image, expected);
    EXPECT_EQ(l.state.firmwareVersion, 0);
    EXPECT_FALSE(l.state.oorTimerRuleRan);
    EXPECT_TRUE(l.state.saveEnabled);
    EXPECT_TRUE(l.state.programEnabled);
    // Taken from the file, as in the reader's own tests.
    EXPECT_EQ(l.state.patchVersion, 2);
    EXPECT_EQ(l.state.codeplugVersionLabel, "010209");
}

TEST(LoadSave, PostLoadStepsFollowTheFile) {
    ScratchDir dir;
    CodeplugImage image = validImage();
    image.setByte(off::Band, 0x12); // VHF, sub-band 2
    image.setByte(10, 0);
    image.setByte(11, 0); // normalize gives the VHF preset
    image.setNewScale(false);
    image.setCodeplugStamp("01A209");
    writeAll(dir / "vhf.dat", textOf(image));

    Session s;
    ASSERT_EQ(loadCodeplugFile(dir / "vhf.dat", s.ctx), LoadStatus::Accepted);
    EXPECT_EQ(s.state.bandClass, 1);
    EXPECT_EQ(s.state.subBand, 2);
    // Bytes 10 and 11 were both zeroed in the file; after the load, normalizing leaves at least
    // one of them non-zero.
    EXPECT_NE(s.image.byte(10) | s.image.byte(11), 0);
    EXPECT_FALSE(s.state.newScale);
    EXPECT_EQ(s.state.codeplugVersionLabel, "000000");
    // The file's text lines joined with CR LF are in the text buffer.
    EXPECT_EQ(s.buffers.text, textOf(image));
}

TEST(LoadSave, LineEndsDoNotMatter) {
    ScratchDir dir;
    std::string text = textOf(validImage());
    std::string lf;
    for (char c : text)
        if (c != '\r')
            lf += c;
    // After the CRs are stripped the text ends in '\n'; removing it tests a last line with no line
    // end at all.
    lf.pop_back(); // no line end after the last line
    writeAll(dir / "lf.dat", lf);
    Session s;
    EXPECT_EQ(loadCodeplugFile(dir / "lf.dat", s.ctx), LoadStatus::Accepted);
    // The loader rebuilds the CR LF text, a final line end included, from LF-only lines.
    EXPECT_EQ(s.buffers.text, text);
}

TEST(LoadSave, RejectedOrUnreadableLoadChangesNothing) {
    ScratchDir dir;
    CodeplugImage flex = validImage();
    flex.setByte(off::PagerId, 0xF0);
    flex.setByte(off::PagerIdComplement, 0x0F);
    writeAll(dir / "flex.dat", textOf(flex));
    // One byte over the limit, which the message calls 1 MiB.
    writeAll(dir / "big.dat", std::string(kMaxCodeplugFileSize + 1, 'S'));
    fs::create_directory(dir / "folder.dat");

    struct Case {
        fs::path path;
        LoadStatus status;
        std::string message; // part of the one box's text
    };
    const Case cases[] = {
        {dir / "flex.dat", LoadStatus::Rejected, "Pager ID is FLEX,Please load file again"},
        {dir / "missing.dat", LoadStatus::FileError,
         "Cannot open the file \"" + (dir / "missing.dat").string() + "\""},
        {dir / "big.dat", LoadStatus::FileError,
         "The file \"" + (dir / "big.dat").string() + "\" is larger than 1 MiB"},
        {dir / "folder.dat", LoadStatus::FileError,
         "Cannot read the file \"" + (dir / "folder.dat").string() + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        Session s;
        s.buffers.text = "before";
        const CodeplugImage image = s.image;
        const PagerData state = s.state;
        EXPECT_EQ(loadCodeplugFile(c.path, s.ctx), c.status);
        ASSERT_EQ(s.prompter.boxes.size(), 1u);
        EXPECT_NE(s.prompter.boxes[0].text.find(c.message), std::string::npos)
            << s.prompter.boxes[0].text;
        EXPECT_EQ(s.image, image);
        EXPECT_FALSE(s.state.saveEnabled);
        EXPECT_EQ(s.state.codeplugVersionLabel, state.codeplugVersionLabel);
        EXPECT_EQ(s.state.patchVersion, state.patchVersion);
        // Only file errors are checked to keep the old text; a refused file has already been read,
        // so its text is not checked here.
        if (c.status == LoadStatus::FileError) {
            EXPECT_EQ(s.buffers.text, "before");
        }
    }
}

TEST(LoadSave, ReplaceWithYesKeepsTheOldFileAsBackup) {
    ScratchDir dir;
    writeAll(dir / "a.dat", "old content\r\n");
    writeAll(dir / "a.dat.bak", "older backup\r\n");
    Session s;
    s.prompter.script = {Answer::Yes};
    // "a.Dat" goes through the name rule to "a.dat", so it meets the existing file and raises the
    // replace question.
    const SaveOutcome out = s.save({(dir / "a.Dat").string()});
    ASSERT_EQ(out.status, SaveStatus::Saved);
    ASSERT_EQ(s.prompter.boxes.size(), 1u);
    // The question is a Yes/No warning whose default is No.
    EXPECT_EQ(s.prompter.boxes[0],
              MessageBox::captioned("Save As - Warning",
                                    (dir / "a.dat").string() +
                                        " already exists.\nDo you want to replace it ?\n",
                                    BoxIcon::Warning, BoxButtons::YesNo)
                  .withDefault(Answer::No));
    // The older backup is overwritten by the file being replaced, not kept alongside it.
    EXPECT_TRUE(out.backupMade);
    EXPECT_EQ(readAll(dir / "a.dat.bak"), "old content\r\n");
    EXPECT_EQ(readAll(dir / "a.dat"), s.buffers.text);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a.dat", "a.dat.bak"}));
}

TEST(LoadSave, ReplaceWithNoAsksForAnotherName) {
    ScratchDir dir;
    writeAll(dir / "a.dat", "old content\r\n");
    {
        Session s;
        const SaveOutcome out = s.save({(dir / "a.dat").string()}); // No, then Cancel
        EXPECT_EQ(out.status, SaveStatus::Cancelled);
        // The dialog was asked twice: once for "a.dat", then again after the No, when it
        // cancelled.
        EXPECT_EQ(s.asked, 2);
        EXPECT_EQ(s.prompter.boxes.size(), 1u);
        // The save's own changes stay in the image.
        EXPECT_TRUE(s.image.bit(26, 2));
    }
    {
        Session s;
        const SaveOutcome out = s.save({(dir / "a.dat").string(), (dir / "b").string()});
        EXPECT_EQ(out.status, SaveStatus::Saved);
        EXPECT_EQ(out.path, dir / "b.dat");
    }
    EXPECT_EQ(readAll(dir / "a.dat"), "old content\r\n");
    // The second session's "b" is saved as "b.dat", and "a.dat" keeps its old content through both
    // sessions.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a.dat", "b.dat"}));
}

TEST(LoadSave, PreSaveFailureTouchesNoFile) {
    ScratchDir dir;
    writeAll(dir / "a.dat", "old content\r\n");
    Session s;
    s.image.setByte(off::FatCheck, 0);
    s.prompter.script = {Answer::Yes};
    // A scripted Yes is ready, but the FatEntry check fails before any replace question is asked.
    EXPECT_EQ(s.save({(dir / "a.dat").string()}).status, SaveStatus::PreSaveFailed);
    EXPECT_EQ(s.prompter.boxes, std::vector{MessageBox::plain(
                                    "FAT data Error,Please Read Pager or Load Codeplug again.")});
    EXPECT_EQ(readAll(dir / "a.dat"), "old content\r\n");
    // No backup is made either.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"a.dat"});
}

// A write that fails half-way (a full disk) leaves the old file whole and no temporary file.
TEST(LoadSave, FailedWriteLeavesTheOldFileWhole) {
    ScratchDir dir;
    writeAll(dir / "a.dat", "old content\r\n");
    Session s;
    s.prompter.script = {Answer::Yes};
    const SaveOutcome out = s.save({(dir / "a.dat").string()}, [](int fd, const std::string& d) {
        // Half the data reaches the file before the failure; errno is set after this write so the
        // message reports the disk-full reason.
        writeAllToFd(fd, d.substr(0, d.size() / 2));
        errno = ENOSPC;
        return false;
    });
    EXPECT_EQ(out.status, SaveStatus::FileError);
    // The replace question comes first, then the captioned error box.
    ASSERT_EQ(s.prompter.boxes.size(), 2u);
    EXPECT_EQ(s.prompter.boxes[1].caption, "Error");
    EXPECT_NE(s.prompter.boxes[1].text.find("Cannot write the file \"" + (dir / "a.dat").string() +
                                            "\": No space left on device"),
              std::string::npos);
    EXPECT_EQ(readAll(dir / "a.dat"), "old content\r\n");
    // The backup made before the write stays, and the listing shows no temporary file.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a.dat", "a.dat.bak"}));
}

TEST(LoadSave, UnwritableTargets) {
    ScratchDir dir;
    fs::create_directory(dir / "x.dat");
    writeAll(dir / "x.dat" / "inside", "keep");
    struct Case {
        std::string chosen;
        std::string message;
    };
    // A folder named x.dat cannot be written over; a name in a missing folder gets ".dat" before
    // creation fails.
    const Case cases[] = {
        {(dir / "x.dat").string(), "Cannot write the file \"" + (dir / "x.dat").string() + "\""},
        {(dir / "nofolder" / "y").string(),
         "Cannot create the file \"" + (dir / "nofolder" / "y.dat").string() + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Session s;
        s.prompter.script = {Answer::Yes};
        EXPECT_EQ(s.save({c.chosen}).status, SaveStatus::FileError);
        ASSERT_FALSE(s.prompter.boxes.empty());
        EXPECT_NE(s.prompter.boxes.back().text.find(c.message), std::string::npos)
            << s.prompter.boxes.back().text;
    }
    EXPECT_EQ(readAll(dir / "x.dat" / "inside"), "keep");
    // No stray file or backup is left in the scratch directory.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"x.dat"});
}

TEST(LoadSave, ReplacingKeepsPermissionsAndLinks) {
    ScratchDir dir;
    writeAll(dir / "real.dat", "old");
    fs::permissions(dir / "real.dat",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.dat", dir / "link.dat");
    Session s;
    s.prompter.script = {Answer::Yes};
    ASSERT_EQ(s.save({(dir / "link.dat").string()}).status, SaveStatus::Saved);
    // Saving through the link writes the target and leaves the link itself in place.
    EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
    EXPECT_EQ(readAll(dir / "real.dat"), s.buffers.text);
    EXPECT_EQ(fs::status(dir / "real.dat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

#ifdef SREC_CAT
namespace {
int run(const std::string& command) {
    // The tool's error output is discarded; a 0 status from std::system is taken as success.
    return std::system((command + " 2>/dev/null").c_str());
}
} // namespace

// An independent S-record tool reads a saved file as the same 2048 bytes, and its own output
// (16-byte S1 records, its own header and end records) loads.
TEST(LoadSave, AgreesWithSrecCat) {
    ScratchDir dir;
    Session s;
    // Fills bytes 600..899 with i*13 cut to eight bits, so 600 gives 7800 mod 256 = 120.
    for (int i = 600; i < 900; ++i)
        s.image.setByte(i, static_cast<u8>(i * 13));
    ASSERT_EQ(s.save({(dir / "ours").string()}).status, SaveStatus::Saved);
    // The tool converts our saved file to raw binary; it must come out as exactly the image's 2048
    // bytes.
    ASSERT_EQ(run(std::string(SREC_CAT) + " " + (dir / "ours.dat").string() + " -Motorola -o " +
                  (dir / "ours.bin").string() + " -Binary"),
              0);
    const std::string bin = readAll(dir / "ours.bin");
    ASSERT_EQ(bin.size(), 2048u);
    EXPECT_TRUE(std::equal(bin.begin(), bin.end(), s.image.bytes().begin(),
                           [](char a, u8 b) { return u8(a) == b; }));

    CodeplugImage image = validImage();
    image.setByte(700, 0xC3);
    writeAll(dir / "theirs.bin",
             std::string(reinterpret_cast<const char*>(image.data()), kImageSize));
    // The opposite direction uses two-byte addresses in 16-byte S1 records, the tool's own layout,
    // which the loader must still accept.
    ASSERT_EQ(run(std::string(SREC_CAT) + " " + (dir / "theirs.bin").string() + " -Binary -o " +
                  (dir / "theirs.dat").string() +
                  " -Motorola -address-length=2 -Output_Block_Size=16"),
              0);
    // A prefix test: the tool's output must begin with its own S0 header record.
    ASSERT_EQ(readAll(dir / "theirs.dat").rfind("S0", 0), 0u);
    Session l;
    ASSERT_EQ(loadCodeplugFile(dir / "theirs.dat", l.ctx), LoadStatus::Accepted);
    // The loaded bytes must match the image the tool was given.
    EXPECT_EQ(l.buffers.load, image.bytes());
}
#endif
