/*
 * Checks how codeplug images are read from S-record text and written back to it. The Reader
 * fixture pre-fills its image, patch version and progress with marker values, so a rejected read
 * can be seen to leave them alone. The Writer fixture runs writeCodeplugText on a valid image.
 * Table-driven cases edit a valid image one field at a time. They check which single message box,
 * if any, a read or a pre-save check shows, and that an earlier rule wins over a later one.
 * Round-trip and seeded random-damage cases then tie the writer's text back to the reader.
 */
#include "TestSupport.h"

#include "codeplug/DefaultCodeplug.h"
#include "files/CodeplugFile.h"
#include "files/SRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace tarnholm;
using namespace tarnholm::test;

namespace {

// Plain box shown when a record fails its own check; only the changed-digit case below expects it.
const char* const kRecordError = "*** File I/O Error ***\nError checking on record failed!";
// Shown with the caption "Warning" whenever the stamp is later than the reader accepts, both alone
// and when it beats a bad band.
const char* const kLaterVersion =
    "This codeplug has been saved with a later\nPPS version. It cannot be load by this PPS.";

// Holds every output of one read, so each case builds a fresh Reader and compares against its
// untouched starting values.
struct Reader {
    FileBuffers buffers;
    CodeplugImage image;
    PagerData state;
    RecordingPrompter prompter;
    NullProgress progress;

    Reader() {
        // Something to notice a change against.
        for (int i = 0; i < kImageSize; ++i)
            image.setByte(i, 0x5A);
        state.patchVersion = 7;
        progress.value = 40;
    }
    bool read(const std::string& text) {
        // The text goes into the shared buffers first; the decoded bytes land in buffers.load
        // whether or not the file is then accepted.
        buffers.text = text;
        return readCodeplugText(buffers, image, state, prompter, progress);
    }
};

// Writes start and length as 16-bit words at FatEntry and FatEntry+2.
void setFatEntry(CodeplugImage& image, int start, int length) {
    image.setWord16(off::FatEntry, static_cast<u16>(start));
    image.setWord16(off::FatEntry + 2, static_cast<u16>(length));
    // Recomputing the check byte keeps the FatEntry rule satisfied, so only the data-area rules
    // can reject such an edit.
    image.setByte(off::FatCheck, image.fatCheckComputed());
}

// A FatEntry whose data area is block 0 (0..255) or block 1 (256..510), with that block's
// checksum stored, so that the data checksum matches.
std::function<void(CodeplugImage&)> dataAreaIsBlock(int block) {
    // Block 0 is start 0 and length 256 (bytes 0..255); block 1 is start 0x0100 = 256 and length
    // 255 (bytes 256..510).
    return [block](CodeplugImage& i) {
        if (block == 0) {
            setFatEntry(i, 0, 256);
            // Storing that block's own checksum makes dataChecksumValid pass, so a rejection in a
            // case using this edit cannot come from the checksum.
            i.storeConfigChecksum();
        } else {
            setFatEntry(i, 0x0100, 255);
            i.storeAlertChecksum();
        }
        // Guards the setup itself; an ASSERT here only leaves the lambda, but the failure still
        // marks the test as failed.
        ASSERT_TRUE(i.dataChecksumValid());
        ASSERT_EQ(i.dataLength(), block == 0 ? 256 : 255);
    };
}

} // namespace

TEST(Reader, AcceptsAValidTextAndTakesThePatchVersion) {
    Reader r;
    CodeplugImage image = validImage();
    // The checksum word at 1538 is recomputed over the two bytes at 1536, so the edited file still
    // passes the data checksum.
    image.setByte(1536, 0x44); // data content changes need a new data checksum
    image.setWord16(1538, invertedSum16(image.data() + 1536, 2));
    ASSERT_TRUE(r.read(textOf(image)));
    EXPECT_TRUE(r.prompter.boxes.empty());
    EXPECT_EQ(r.image, image);
    EXPECT_EQ(r.state.patchVersion, 2);
    // An accepted read leaves progress alone.
    EXPECT_EQ(r.progress.value, 40);
}

// Every acceptance rule, in its order, with its one message; a rejection leaves the image, the
// PatchVersion and the enabled commands alone.
TEST(Reader, AcceptanceRules) {
    using Edit = std::function<void(CodeplugImage&)>;
    // A null message means the file must be accepted; a null caption means a plain box rather than
    // a captioned one.
    struct Case {
        const char* name;
        Edit edit;
        const char* message; // nullptr: accepted
        const char* caption = nullptr;
    };
    // Each helper returns an edit for a Case, capturing its argument by value so the edit outlives
    // the helper call.
    auto stamp = [](const char* s) { return [s](CodeplugImage& i) { i.setCodeplugStamp(s); }; };
    auto pagerId = [](u8 id, u8 complement) {
        return [=](CodeplugImage& i) {
            i.setByte(off::PagerId, id);
            i.setByte(off::PagerIdComplement, complement);
        };
    };
    auto band = [](u8 b) { return [b](CodeplugImage& i) { i.setByte(off::Band, b); }; };
    const char* kEeprom =
        "EEPROM Data Error,please\ncontact service center for further information.";
    // Worked outcomes from the table: stamps 010209 and 009999 load and 010210 is refused, and a
    // stamp with a non-digit reads as 0. Pager ID 0x0F with complement 0xF0 loads, 0xF0 with 0x0F
    // is FLEX, and 0x0F with 0x0F fails the ID check. Bands 0x08 and 0x22 give the EEPROM message
    // and 0x06 the file-data message.
    const Case cases[] = {
        {"stamp 0102A9 counts as 0", stamp("0102A9"), nullptr},
        {"stamp 010210", stamp("010210"), kLaterVersion, "Warning"},
        {"stamp 010209", stamp("010209"), nullptr},
        {"stamp 009999", stamp("009999"), nullptr},
        {"pager ID POCSAG", pagerId(0x0F, 0xF0), nullptr},
        {"pager ID FLEX", pagerId(0xF0, 0x0F), "Pager ID is FLEX,Please load file again"},
        {"pager ID bad", pagerId(0x0F, 0x0F), "PAGER ID ERROR,Please Update Codeplug file"},
        {"pager ID other", pagerId(0x33, 0xCC), nullptr},
        {"band 0x00", band(0x00), nullptr},
        {"band 0x08", band(0x08), kEeprom},
        {"band 0x06", band(0x06),
         "File Data Error,please Load new file codeplug or Read Pager again."},
        {"band 0x0A", band(0x0A), nullptr},
        {"band 0x32", band(0x32), nullptr},
        {"band 0x22", band(0x22), kEeprom},
        {"no PATCH", [](CodeplugImage& i) { i.setByte(off::DataHeader + 4, 'X'); },
         "The file does not have data, Please Update File"},
        {"bad FatEntry check", [](CodeplugImage& i) { i.setByte(off::FatCheck, 0x00); },
         "The file Data Error, Please Update file."},
        {"bad data checksum", [](CodeplugImage& i) { i.setByte(1537, 0x03); },
         "The file data Error, Please Update File"},
        {"data area beyond the image", [](CodeplugImage& i) { setFatEntry(i, 2040, 16); },
         "The file data Error, Please Update File"},
        {"data area start beyond the image",
         [](CodeplugImage& i) { setFatEntry(i, 0xFFFF, 0xFFFF); },
         "The file data Error, Please Update File"},
        // A block with its own checksum reads as a data area whose checksum matches.
        {"data area is block 1", dataAreaIsBlock(1), "The file data Error, Please Update File"},
        {"data area is block 0", dataAreaIsBlock(0), "The file data Error, Please Update File"},
        {"data area without its version byte",
         [](CodeplugImage& i) {
             // A two-byte data area at 1536 keeps the FatEntry check valid; the data-area rule
             // alone must reject it.
             setFatEntry(i, 1536, 2);
             i.setWord16(1536, 0xFFFF);
         },
         "The file data Error, Please Update File"},
        // Each earlier rule wins over a later one.
        {"ID check before FLEX", pagerId(0xF0, 0xF0), "PAGER ID ERROR,Please Update Codeplug file"},
        {"FLEX before version",
         [](CodeplugImage& i) {
             // The stamp 999999 alone would give the later-version warning; the FLEX message
             // proves the ID rules run first.
             i.setByte(off::PagerId, 0xF0);
             i.setByte(off::PagerIdComplement, 0x0F);
             i.setCodeplugStamp("999999");
         },
         "Pager ID is FLEX,Please load file again"},
        {"version before band",
         [](CodeplugImage& i) {
             // Stamp 020000 is later than 010209, and band 0x06 alone would give the file-data
             // message.
             i.setCodeplugStamp("020000");
             i.setByte(off::Band, 0x06);
         },
         kLaterVersion, "Warning"},
        {"band before signature",
         [](CodeplugImage& i) {
             // Both the band and the data-header signature are broken; the EEPROM message must
             // win.
             i.setByte(off::Band, 0x08);
             i.setByte(off::DataHeader, 'X');
         },
         kEeprom},
        {"signature before FatEntry",
         [](CodeplugImage& i) {
             // Both the signature and the FatEntry check byte are broken; the no-data message must
             // win.
             i.setByte(off::DataHeader, 'X');
             i.setByte(off::FatCheck, 0x00);
         },
         "The file does not have data, Please Update File"},
        {"FatEntry before data area",
         [](CodeplugImage& i) {
             // The FatEntry check byte and a data byte are both broken; the FatEntry message must
             // win.
             i.setByte(off::FatCheck, 0x00);
             i.setByte(1537, 0x03);
         },
         "The file Data Error, Please Update file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a clean valid image and a fresh Reader, so cases cannot leak edits
        // into one another.
        CodeplugImage image = validImage();
        c.edit(image);
        Reader r;
        const CodeplugImage before = r.image;
        const bool accepted = r.read(textOf(image));
        // buffers.load holds the decoded attempt even when the file is refused.
        EXPECT_EQ(r.buffers.load, image.bytes()); // the load buffer keeps the attempt
        if (!c.message) {
            EXPECT_TRUE(accepted);
            EXPECT_TRUE(r.prompter.boxes.empty());
            EXPECT_EQ(r.image, image);
            continue;
        }
        EXPECT_FALSE(accepted);
        ASSERT_EQ(r.prompter.boxes.size(), 1u);
        const MessageBox expected =
            c.caption ? MessageBox::captioned(c.caption, c.message) : MessageBox::plain(c.message);
        EXPECT_EQ(r.prompter.boxes[0], expected);
        EXPECT_EQ(r.image, before);
        EXPECT_EQ(r.state.patchVersion, 7);
        EXPECT_FALSE(r.state.saveEnabled);
        // This is a prefix test and it is case-sensitive. "The file data Error" marks the
        // data-area rules and expects progress 0. The FatEntry message, "The file Data Error",
        // does not match, so its progress stays at 40.
        const bool dataError = std::string(c.message).rfind("The file data Error", 0) == 0;
        EXPECT_EQ(r.progress.value, dataError ? 0 : 40);
    }
}

TEST(Reader, BandCheckRecordsTheLastFoundBandEvenOnRejection) {
    CodeplugImage image = validImage();
    // Band 0x22 is refused with the EEPROM message, yet the band search has already run.
    image.setByte(off::Band, 0x22); // group 1, sub-band 4
    Reader r;
    EXPECT_FALSE(r.read(textOf(image)));
    EXPECT_EQ(r.state.lastFoundBandClass, 1);
    EXPECT_EQ(r.state.lastFoundSubBand, 4);
    // The accepted band class keeps its starting value; only the last-found fields change.
    EXPECT_EQ(r.state.bandClass, 0);
}

TEST(Reader, RecordFailuresShowOneMessage) {
    const std::string text = textOf(validImage());
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    std::string badDigit = text;
    // Character 20 of record 40 toggles between '0' and '1', so it stays a hex digit and only the
    // record check can catch it.
    badDigit[recordOffset(40) + 20] = badDigit[recordOffset(40) + 20] == '0' ? '1' : '0';
    // Both a cut at record 100 and an empty text name the 128th data record, since both end before
    // the last record is complete.
    const Case cases[] = {
        {"changed digit", badDigit, kRecordError},
        {"too few records", text.substr(0, recordOffset(100)),
         "*** File I/O Error ***\nThe file ends before its 128th data record is complete!"},
        {"empty", "",
         "*** File I/O Error ***\nThe file ends before its 128th data record is "
         "complete!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r;
        const CodeplugImage before = r.image;
        EXPECT_FALSE(r.read(c.text));
        ASSERT_EQ(r.prompter.boxes.size(), 1u);
        EXPECT_EQ(r.prompter.boxes[0], MessageBox::plain(c.message));
        EXPECT_EQ(r.image, before);
    }
}

TEST(Reader, FileVersionText) {
    CodeplugImage image = validImage();
    image.setCodeplugStamp("010200");
    EXPECT_EQ(fileVersionText(image), "010200");
    image.setCodeplugStamp("01A209");
    EXPECT_EQ(fileVersionText(image), "000000");
}

namespace {

struct Writer {
    CodeplugImage image = validImage();
    PagerData state;
    FileBuffers buffers;
    RecordingPrompter prompter;

    // The Writer wraps one writeCodeplugText call on its own image, state, buffers and prompter.
    WriteOutcome write() { return writeCodeplugText(image, state, buffers, prompter); }
};

} // namespace

TEST(Writer, PreSaveCheckFailuresChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(CodeplugImage&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {"FatEntry check", [](CodeplugImage& i) { i.setByte(off::FatCheck, 0); },
         "FAT data Error,Please Read Pager or Load Codeplug again."},
        {"data checksum", [](CodeplugImage& i) { i.setByte(1536, 0x61); },
         "Data Error,Please Read Pager or Load Codeplug again."},
        {"data area outside the image", [](CodeplugImage& i) { setFatEntry(i, 2000, 0x2000); },
         "Data Error,Please Read Pager or Load Codeplug again."},
        {"data area is block 1", dataAreaIsBlock(1),
         "Data Error,Please Read Pager or Load Codeplug again."},
        {"FatEntry before data",
         [](CodeplugImage& i) {
             i.setByte(off::FatCheck, 0);
             i.setByte(1536, 0x61);
         },
         "FAT data Error,Please Read Pager or Load Codeplug again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w;
        c.edit(w.image);
        w.image.setByte(1700, 0x11); // the 0x60 fill must not run either
        w.buffers.text = "previous text";
        const CodeplugImage before = w.image;
        EXPECT_FALSE(w.write().written);
        // Exactly one plain box is shown; the FatEntry check comes before the data checks, as the
        // last case shows.
        EXPECT_EQ(w.prompter.boxes, std::vector{MessageBox::plain(c.message)});
        EXPECT_EQ(w.image, before);
        EXPECT_EQ(w.buffers.text, "previous text");
    }
}

TEST(Writer, BringsTheImageUpToDateThenWritesTheText) {
    Writer w;
    CodeplugImage& image = w.image;
    image.setByte(0, 0x77);    // default-restored
    image.setByte(5, 0x01);    // SynthR, kept
    image.setByte(42, 0x03);   // decoder constant bits 1-0 kept
    image.setByte(1540, 0x00); // after the data area: filled
    image.setByte(2047, 0x12);
    image.setByte(1000, 0x13); // before the data area: kept
    w.state.firmwareVersion = 10204;
    w.state.patchVersion = 2;
    ASSERT_TRUE(w.write().written);

    EXPECT_EQ(image.byte(0), 0x00);
    EXPECT_EQ(image.byte(5), 0x01);
    EXPECT_EQ(image.byte(42) & 0x03, 0x03);
    EXPECT_EQ(image.byte(1540), 0x60);
    EXPECT_EQ(image.byte(2047), 0x60);
    EXPECT_EQ(image.byte(1000), 0x13);
    EXPECT_EQ(image.firmwareStamp(), 10204);
    EXPECT_EQ(image.byte(484), 0x01);
    // The checksum words at 254 and 509 are rewritten to match the bytes as they are after the
    // write.
    EXPECT_EQ(image.word16(254), image.configChecksum());
    EXPECT_EQ(image.word16(509), image.alertChecksum());
    EXPECT_EQ(w.buffers.text, formatSRecords(image));
    // The label follows the stamp the write puts into the image.
    EXPECT_EQ(w.state.codeplugVersionLabel, "010209");
}

TEST(Writer, FiveSecondTimerByPatchVersion) {
    // Patch versions 3 and 5 or more set the five-second timer; 0, 2 and 4 clear it, as each case
    // starts from a cleared flag.
    const std::pair<int, bool> cases[] = {{0, false}, {2, false}, {3, true},
                                          {4, false}, {5, true},  {9, true}};
    for (const auto& [patch, fiveSecond] : cases) {
        Writer w;
        w.image.setOorTimerFiveSecond(false);
        w.state.patchVersion = patch;
        ASSERT_TRUE(w.write().written);
        EXPECT_EQ(w.image.oorTimerFiveSecond(), fiveSecond) << patch;
    }
}

TEST(Writer, WrittenTextReadsBackToTheSameBytes) {
    Writer w;
    w.image.setByte(5, 0x01);
    w.image.setByte(1800, 0x00);
    ASSERT_TRUE(w.write().written);
    Reader r;
    ASSERT_TRUE(r.read(w.buffers.text));
    // The reader rebuilds exactly the bytes the writer brought up to date, with no box.
    EXPECT_EQ(r.image, w.image);
    EXPECT_TRUE(r.prompter.boxes.empty());
}

// Damaged texts (bytes changed, cut, duplicated) from a fixed seed: every read either accepts
// without a box or shows exactly one and leaves the image alone.
TEST(Reader, DamagedTextsShowOneMessageOrLoad) {
    const std::string good = textOf(validImage());
    // A fixed seed makes every round reproducible, so a failing round number can be replayed.
    std::mt19937 random(20261212);
    const std::string alphabet = "0123456789ABCDEFabcdefS1\r\n \x01\xFF";
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        // From 1 to 4 damage steps per round.
        const int damage = int(random() % 4);
        for (int n = 0; n <= damage; ++n) {
            const std::size_t at = random() % text.size();
            // Each step replaces a character from the alphabet, erases up to 59 characters,
            // inserts a copy of up to 49 characters from elsewhere, or cuts the text short.
            switch (random() % 4) {
            case 0:
                text[at] = alphabet[random() % alphabet.size()];
                break;
            case 1:
                text.erase(at, random() % 60);
                break;
            case 2:
                text.insert(at, text.substr(random() % text.size(), random() % 50));
                break;
            default:
                text.resize(at);
                break;
            }
            // Refilling an emptied text keeps random() % text.size() from dividing by zero on the
            // next step.
            if (text.empty())
                text = "S1";
        }
        Reader r;
        const CodeplugImage before = r.image;
        if (r.read(text)) {
            EXPECT_TRUE(r.prompter.boxes.empty());
            // On acceptance the image is exactly the decoded load buffer; on refusal there is one
            // box and the marker image is untouched.
            EXPECT_EQ(r.image.bytes(), r.buffers.load);
        } else {
            ASSERT_EQ(r.prompter.boxes.size(), 1u) << round;
            ASSERT_EQ(r.image, before) << round;
        }
    }
}
