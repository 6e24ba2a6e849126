/*
 * Runs the CLI's dump command on the built-in default codeplug and on prepared files, checking the
 * JSON field names and values, the readable text form, and usage errors. One case builds a
 * patch-version-3 image whose timer must appear as the editor shows it after a load. The CliEdit
 * test writes a codeplug with the out-of-range indicator off and checks which --set entries edit
 * refuses. It also checks that an output file exists exactly when the edit succeeds.
 */
#include "CliRunner.h"

#include "codeplug/DefaultCodeplug.h"
#include "files/SRecord.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarnholm;

namespace {

// Writes the image as S-records with its own stamp (no stamp is set here).
QString writeCodeplug(const QTemporaryDir& dir, const QString& name, CodeplugImage image) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::fromStdString(formatSRecords(image)));
    return path;
}

// The default codeplug with patch version 3 in its data area (checksum kept) and an out-of-range
// timer of 24 in whole seconds.
CodeplugImage patch3WholeSeconds() {
    CodeplugImage image = defaultCodeplug();
    // end is one past the data area. The patch version sits three bytes before it, and the last
    // two bytes hold the area's checksum.
    const int end = image.dataStart() + image.dataLength();
    image.setByte(end - 3, 3);
    // Recomputes the inverted 16-bit sum over every data byte except the final two, because
    // changing the patch byte would otherwise break that checksum.
    image.setWord16(end - 2,
                    invertedSum16(image.data() + image.dataStart(), image.dataLength() - 2));
    image.setOorTimerFiveSecond(false);
    image.setOorTimer(24);
    // Block checksums are stored last, after the timer fields change.
    image.storeBlockChecksums();
    return image;
}

} // namespace

TEST(CliDump, DefaultAsJsonUsesFieldNames) {
    const CliRun r = runCli({"dump", "--default", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["Frequency"].toString(), "930.5125");
    EXPECT_EQ(o["SynthR"].toString(), "040011");
    EXPECT_EQ(o["SynthN"].toString(), "8A5C80");
    EXPECT_EQ(o["CapcodeA"].toString(), "1234560");
    EXPECT_EQ(o["CapcodeF"].toString(), "1234565");
    EXPECT_EQ(o["BandClass"].toInt(), 0);
    EXPECT_TRUE(o["CodeCOff"].toBool());
    EXPECT_EQ(o["BeepDivider"].toInt(), 2728);
    EXPECT_EQ(o["ChargerOff"].toString(), "1.44");
    EXPECT_EQ(o["CodeF"].toObject()["AlertCadence"].toString(), "11111111");
    EXPECT_EQ(o["CodeA"].toObject()["AlertTime"].toInt(), 25);
    // The default codeplug's stamp is 010204. The conventions tests override it to 010209 through
    // codeplugText.
    EXPECT_EQ(o["CodeplugStamp"].toString(), "010204");
}

TEST(CliDump, ReadableFormAndUsageErrors) {
    const CliRun r = runCli({"dump", "--default"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("Frequency              930.5125 MHz"));
    EXPECT_TRUE(r.out.contains("CapcodeB               1234561"));

    // dump with neither a file nor --default, an unknown command, and no arguments at all are each
    // usage errors with status 2.
    EXPECT_EQ(runCli({"dump"}).exitCode, 2);
    EXPECT_EQ(runCli({"frobnicate"}).exitCode, 2);
    EXPECT_EQ(runCli({}).exitCode, 2);
    const CliRun help = runCli({"dump", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--json"));
}

// Patch version 3 counts the timer in five-second units whatever the unit bit says: dump shows
// what the editor shows after a load.
TEST(CliDump, OutOfRangeTimerAsTheEditorShowsIt) {
    QTemporaryDir dir;
    const QString path = writeCodeplug(dir, "p3.dat", patch3WholeSeconds());
    const CliRun r = runCli({"dump", "--json", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    // The stored timer is 24 and patch version 3 counts in five-second units, so dump shows 24 × 5
    // = 120 even though OorTimerFiveSecond stays false.
    EXPECT_EQ(o["OorTimer"].toInt(), 120);
    EXPECT_EQ(o["PatchVersion"].toInt(), 3);
    EXPECT_FALSE(o["OorTimerFiveSecond"].toBool());
}

TEST(CliEdit, RefusesAnEntryTheWindowWouldNotTake) {
    QTemporaryDir dir;
    CodeplugImage image = defaultCodeplug();
    // Clearing bit 7 of the timer byte turns the out-of-range indicator off. This makes the timer
    // control disabled until the indicator is ticked again by a --set.
    image.setBit(off::OorTimer, 7, false); // out-of-range indicator off
    image.storeBlockChecksums();
    const QString path = writeCodeplug(dir, "a.dat", image);
    struct Case {
        QStringList sets;
        int exitCode;
        const char* said;
    };
    const Case cases[] = {
        {{"edtOutofRangeTimer=300"},
         1,
         "edtOutofRangeTimer=300 refused: control is disabled while chkOutofRangeIndicator is "
         "unticked"},
        {{"chkOutofRangeIndicator=1", "edtOutofRangeTimer=300"}, 0, ""},
        {{"chkOutofRangeIndicator=1", "chkOutofRangeIndicator=0", "edtOutofRangeTimer=300"},
         1,
         "refused: control is disabled"},
        {{"chkOutofRangeVoice=1"}, 1, "refused: control is disabled"},
        {{"edtFrequency=00931"}, 0, ""},
        {{"edtFrequency=00930.5125"}, 1, "longer than 8 characters"},
    };
    // n numbers the output files, so each case writes its own out0, out1, and so on.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sets.join(' ').toStdString());
        QStringList args{"edit", path, "-o", dir.filePath("out" + QString::number(n++))};
        for (const QString& set : c.sets)
            args << "--set" << set;
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.constData();
        // The tool appends ".dat" to the -o name. The file must exist exactly when the case
        // expects exit 0; for example, "00931" is accepted, while "00930.5125" exceeds 8
        // characters and nothing is written.
        EXPECT_EQ(QFile::exists(dir.filePath("out" + QString::number(n - 1) + ".dat")),
                  c.exitCode == 0);
    }
}
