// The field list of dump and diff against the editor: for a set of images, every field the editor
// shows has the value its control shows after a load of that image.

#include "codeplug/Capcodes.h"
#include "codeplug/DefaultCodeplug.h"
#include "codeplug/FieldRules.h"
#include "codeplug/Synth.h"
#include "editor/EditorModel.h"
#include "editor/FieldList.h"
#include "files/CodeplugFile.h"
#include "files/LoadSave.h"
#include "files/SRecord.h"
#include "patches/Patches.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

using namespace tarnholm;
namespace fs = std::filesystem;

namespace {

// Another patch version in the data area, its checksum kept valid.
void setPatchVersion(CodeplugImage& image, int version) {
    // end is one past the data area. The version goes in the byte at end - 3, and the 16-bit
    // checksum in the word at end - 2. The byte is written first so that the sum over the first
    // dataLength - 2 bytes, which ends just before the checksum word, already covers it.
    const int end = image.dataStart() + image.dataLength();
    image.setByte(end - 3, static_cast<u8>(version));
    image.setWord16(end - 2,
                    invertedSum16(image.data() + image.dataStart(), image.dataLength() - 2));
}

// A named image; the name is passed to SCOPED_TRACE so a failing expectation says which image it
// came from.
struct Sample {
    std::string name;
    CodeplugImage image;
};

// Builds 32 images: the default image, three with firmware patches, and five with other patch
// versions. Each of those nine gets two timer variants, which makes 18. Then come three band
// images and two images with repaired or inverted bytes.
std::vector<Sample> samples() {
    std::vector<Sample> out;
    out.push_back({"default", defaultCodeplug()});
    for (int fw : {10101, 10204, 10205}) {
        CodeplugImage image = defaultCodeplug();
        installPatch(image, fw);
        out.push_back({"patch for " + std::to_string(fw), image});
    }
    for (int version : {0, 1, 3, 5, 6}) {
        CodeplugImage image = defaultCodeplug();
        setPatchVersion(image, version);
        out.push_back({"patch version " + std::to_string(version), image});
    }
    // Each patch version with the five-second unit clear, in both LED scales, with a timer the
    // two units read differently (24: 24 s or 120 s).
    const std::size_t versions = out.size();
    // versions is read before the loop, so only the first nine entries get variants and the
    // variants pushed inside the loop are not revisited.
    for (std::size_t i = 0; i < versions; ++i)
        for (bool scale : {false, true}) {
            // The image is copied out of out[i] before push_back, which may reallocate the vector.
            CodeplugImage image = out[i].image;
            image.setOorTimerFiveSecond(false);
            image.setOorTimer(24);
            image.setNewScale(scale);
            out.push_back({out[i].name + ", whole seconds, scale " + std::to_string(scale), image});
        }
    // The other band classes.
    const struct {
        int bandClass, subBand;
        long long hz;
    } bands[] = {{BandVhf, 1, 150012500}, {BandVhf, 7, 140000000}, {BandUhf, 5, 465512500}};
    for (const auto& band : bands) {
        CodeplugImage image = defaultCodeplug();
        // The band byte holds the sub-band from bit 3 up and the band class from bit 1 up.
        image.setByte(off::Band, static_cast<u8>((band.subBand << 3) | (band.bandClass << 1)));
        // The preset is applied before decodeSynthConfig so the decoded synth parameters are the
        // new band's. The frequency is then encoded with those parameters and with the sub-band 6
        // flag.
        applyPllPreset(image, 0, band.bandClass, band.subBand);
        SynthParams p;
        decodeSynthConfig(image, band.bandClass, p);
        storeEncoding(image, encodeFrequency(band.hz, p.pllType, band.bandClass, band.subBand == 6,
                                             p.refHz, p.ifHz));
        out.push_back(
            {"band " + std::to_string(band.bandClass) + "/" + std::to_string(band.subBand), image});
    }
    // Repairs the display writes back, and values the editor has no item for.
    CodeplugImage repaired = defaultCodeplug();
    // Capcode word 2 of zero, LED on-time 0, off-time 0xFFFF, baud code 5 and the two battery
    // bytes are values the display repairs or has no item for.
    repaired.setCapcodeWord(2, 0);
    repaired.setStandbyLedOn(0);
    repaired.setStandbyLedOff(0xFFFF);
    repaired.setBaudCode(5);
    repaired.setByte(off::Battery + 9, 0x79);
    repaired.setByte(off::AltVoltage + 1, 0);
    out.push_back({"repaired on display", repaired});
    CodeplugImage flags = defaultCodeplug();
    // Every bit of these bytes is inverted, so each flag they hold shows its other state.
    for (int offset : {36, 37, 38, 418, 422, 423, 487})
        flags.setByte(offset, static_cast<u8>(flags.byte(offset) ^ 0xFF));
    // Bit 6 of the band byte is set to the opposite of what narrowBand() reports, and the band
    // class and sub-band bits are left as they are.
    flags.setBit(off::Band, 6, !flags.narrowBand()); // the rest of the band byte stays
    flags.setBaudCode(2);
    out.push_back({"flags inverted", flags});
    return out;
}

} // namespace

// The image goes through the same S-record file and Load path the editor uses. Each field of the
// dump is then checked against the control view of the row that names it.
TEST(FieldList, DumpShowsWhatTheEditorShowsForEveryField) {
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        const std::vector<FieldValue> fields = listFields(sample.image);

        // The editor after the Load command read the image's file.
        const fs::path path = fs::temp_directory_path() /
                              ("tarnholm-field-list-" + std::to_string(::getpid()) + ".dat");
        {
            // The process id in the file name keeps concurrent test runs from sharing a file. The
            // stream is closed at the end of the block, before loading.
            std::ofstream file(path, std::ios::binary);
            file << formatSRecords(sample.image);
        }
        CodeplugImage image;
        EditorState state;
        FileBuffers buffers;
        RecordingPrompter prompter;
        NullProgress progress;
        FileContext ctx{image, state, buffers, prompter, progress};
        const LoadStatus loaded = loadCodeplugFile(path, ctx);
        // The file is removed before the ASSERT, so a failed load does not leave it behind.
        fs::remove(path);
        ASSERT_EQ(loaded, LoadStatus::Accepted);
        EditorModel editor(image, state, prompter);
        // Both pages are refreshed so every control's view holds the loaded image's values.
        editor.refreshPage(0);
        editor.refreshPage(1);

        // The pointers into fields stay valid because fields is not changed after this point.
        // Every key must be unique, and only fields with a control are indexed.
        std::map<std::string, const FieldValue*> byControl;
        std::set<std::string> keys;
        for (const FieldValue& f : fields) {
            EXPECT_TRUE(keys.insert(f.key()).second) << f.key();
            if (!f.control.empty())
                byControl[f.control] = &f;
        }
        int compared = 0;
        // Each table row with a dump kind must have a field for its control. That field's key is
        // group.name, or just name when the group is empty.
        for (const FieldRow& r : fieldTable()) {
            if (r.dump.kind == DumpKind::None)
                continue;
            SCOPED_TRACE(r.name);
            ASSERT_TRUE(byControl.count(r.name));
            const FieldValue& f = *byControl[r.name];
            EXPECT_EQ(f.key(),
                      r.dump.group.empty() ? r.dump.name : r.dump.group + "." + r.dump.name);
            const ControlView& v = editor.view(r.name);
            switch (r.dump.kind) {
            case DumpKind::Text:
            case DumpKind::Number:
                EXPECT_EQ(f.text, v.text);
                break;
            case DumpKind::Flag:
                EXPECT_EQ(f.flag, v.checked);
                break;
            case DumpKind::InverseFlag:
                EXPECT_EQ(f.flag, !v.checked);
                break;
            case DumpKind::ItemCode:
                // A negative item means the control has no selection. Then, or when the field's
                // code is 5, the dump must show "5 (unknown)". Otherwise the field's code is the
                // code of the selected item.
                if (v.item >= 0 && f.number != 5)
                    EXPECT_EQ(f.number, r.itemCodes[std::size_t(v.item)]);
                else
                    EXPECT_EQ(f.text, "5 (unknown)");
                break;
            case DumpKind::ItemText:
                // An item-text row must have a selection; the dump text is the text of that item.
                ASSERT_GE(v.item, 0);
                EXPECT_EQ(f.text, r.dump.items[std::size_t(v.item)]);
                break;
            case DumpKind::None:
                break;
            }
            ++compared;
        }
        // Requiring more than 80 compared rows catches a table or list that quietly lost rows. No
        // message box may come up during the load or the refreshes.
        EXPECT_GT(compared, 80);
        EXPECT_TRUE(prompter.boxes.empty());
    }
}

// The stored timer 24 reads as 24 seconds for patch versions 2 and 4 and as 120 (24 × 5) for
// versions 3 and 5. With the five-second flag set it reads 120 whatever the version.
TEST(FieldList, OutOfRangeTimerInTheUnitThePatchVersionGives) {
    struct Case {
        int patchVersion;
        bool fiveSecond;
        const char* shown;
    };
    const Case cases[] = {{2, false, "24"},  {3, false, "120"}, {4, false, "24"},
                          {5, false, "120"}, {2, true, "120"},  {4, true, "120"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patchVersion);
        CodeplugImage image = defaultCodeplug();
        setPatchVersion(image, c.patchVersion);
        image.setOorTimerFiveSecond(c.fiveSecond);
        image.setOorTimer(24);
        std::string timer;
        for (const FieldValue& f : listFields(image))
            if (f.key() == "OorTimer")
                timer = f.text;
        EXPECT_EQ(timer, c.shown);
    }
}

// Capcode word 2 of zero and an LED on-time of zero are listed as the editor would show them, the
// default address and 5, without the image being written back.
TEST(FieldList, TheImageIsNotChanged) {
    CodeplugImage image = defaultCodeplug();
    image.setCapcodeWord(2, 0);
    image.setStandbyLedOn(0);
    const CodeplugImage before = image;
    const std::vector<FieldValue> fields = listFields(image);
    EXPECT_EQ(image, before);
    std::map<std::string, std::string> byKey;
    for (const FieldValue& f : fields)
        byKey[f.key()] = f.text;
    // What the editor shows for them: the default address and the default on-time.
    EXPECT_EQ(byKey["CapcodeC"], addressText(defaultAddress(2)));
    EXPECT_EQ(byKey["StandbyLedOn"], "5");
    // Fields no control shows are listed too.
    for (const char* key : {"BandClass", "PllType", "PatchVersion", "CodeA.ExtendId0",
                            "CodeF.SetRepeat", "NewScale", "OorTimerFiveSecond"})
        EXPECT_TRUE(byKey.count(key)) << key;
}

// Any bytes at all (dump and diff only see loaded files, but the list must not rely on it).
TEST(FieldList, AnyImageIsListedWholly) {
    // A fixed seed makes the 200 random images the same on every run. The number of fields must
    // match the default image's count however the bytes read.
    std::mt19937 random(20261212);
    const std::size_t count = listFields(defaultCodeplug()).size();
    for (int i = 0; i < 200; ++i) {
        CodeplugImage image;
        for (u8& b : image.bytes())
            b = static_cast<u8>(random());
        const CodeplugImage before = image;
        EXPECT_EQ(listFields(image).size(), count);
        EXPECT_EQ(image, before);
    }
}
