// edit --from: a settings document (dump's JSON) entered through the editor's controls.

#include "CliRunner.h"

#include "files/SRecord.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace tarnholm;

namespace {

// Reads a codeplug file back into raw bytes, or nullopt when it cannot be opened or its S-records
// do not parse as Ok, so the round trip can compare whole images byte for byte.
std::optional<CodeplugImage::Bytes> imageIn(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    CodeplugImage::Bytes bytes{};
    if (parseSRecords(f.readAll().toStdString(), bytes).status != ParseStatus::Ok)
        return std::nullopt;
    return bytes;
}

QByteArray box(const std::string& caption, const std::string& text) {
    return QByteArray::fromStdString("[" + caption + "]\n" + text + "\n\n");
}

// dump --json FILE | edit FILE0 --from - -o OUT
CliRun roundTrip(const QString& file, const QString& file0, const QString& out) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; a failed dump still hands its output to edit, whose result the caller
    // checks.
    const CliRun dump = runCli({"dump", "--json", file});
    EXPECT_EQ(dump.exitCode, 0) << dump.err.constData();
    // The JSON dump goes to edit's standard input, which "--from -" reads, applied onto file0 and
    // saved as out.
    return runCli({"edit", file0, "--from", "-", "-o", out}, dump.out);
}

} // namespace

// Every codeplug of the fuzz corpus the reader accepts, the default one and one with many fields
// changed come back byte for byte from their dump entered into the default codeplug.
TEST(CliEditFrom, DumpEnteredIntoTheDefaultGivesTheSameImage) {
    // Builds the list of codeplugs to round-trip: the default, a "rich" one edited away from it,
    // and every corpus file that check accepts, then feeds each one's dump into the default and
    // expects the original bytes back.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file0 = dir.filePath("default.dat");
    ASSERT_EQ(runCli({"new", file0}).exitCode, 0);
    const QString rich = dir.filePath("rich.dat");
    // The chkExtendID5 entries tick the box, choose a function and untick it again, so rich holds
    // what unticking leaves behind while C.chkExtendID4 stays ticked.
    const CliRun made = runCli({"edit",  file0,
                                "-o",    rich,
                                "--set", "edtFrequency=931.0125",
                                "--set", "chkCapCode3=1",
                                "--set", "edtCodeC=0000777",
                                "--set", "edtTime3=42",
                                "--set", "edtCadence3=10011001",
                                "--set", "chkDefaultAlert3=0",
                                "--set", "C.edtSetTime=9",
                                "--set", "C.edtSetLED2Cadence=1111000011110000",
                                "--set", "C.chkExtendID4=1",
                                "--set", "C.cboExtendIDfunction4=8",
                                "--set", "C.chkExtendID5=1",
                                "--set", "C.cboExtendIDfunction5=3",
                                "--set", "C.chkExtendID5=0",
                                "--set", "chkSecondAddress=0",
                                "--set", "rgpCodingFormatBaudRate=2",
                                "--set", "chkLEDFlashforever=1",
                                "--set", "edtOutofRangeTimer=300",
                                "--set", "edtPowerAlertCadence=11110000",
                                "--set", "edtPowerLEDOFF=64",
                                "--set", "chkInvertData=1"});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();

    // The save writes this program's stamp, as the window's Save does: a file with another
    // stamp cannot come back as it was, and its document says so.
    const QMap<QString, QByteArray> cannot = {
        {"stamp-not-digits.dat", "tarnholm-cli edit: -: CodeplugStamp refused: the saved "
                                 "codeplug holds 010209 (no entry changes it); nothing saved\n"}};
    QStringList files{file0, rich};
    const QDir corpus(CODEPLUG_CORPUS);
    // Only corpus files that check accepts (exit 0) are round-tripped, in name order.
    for (const QString& name : corpus.entryList({"*.dat"}, QDir::Files, QDir::Name))
        if (runCli({"check", corpus.filePath(name)}).exitCode == 0)
            files << corpus.filePath(name);
    // Two of the files are the ones made above, so this asks for at least five accepted corpus
    // files.
    ASSERT_GE(files.size(), 2 + 5); // the corpus holds accepted files
    int n = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // A separate output name per file keeps one file's result from being read as another's.
        const QString out = dir.filePath("out" + QString::number(n++) + ".dat");
        const CliRun r = roundTrip(file, file0, out);
        const QString name = QFileInfo(file).fileName();
        // A listed file must be refused with its exact message and leave no output file; the loop
        // then goes on to the next file.
        if (cannot.contains(name)) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err.toStdString(), cannot[name].toStdString());
            EXPECT_FALSE(QFile::exists(out));
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        const auto want = imageIn(file);
        const auto got = imageIn(out);
        // Both images must parse before they can be compared.
        ASSERT_TRUE(want && got);
        EXPECT_EQ(*got, *want);
    }
}

// Each malformed or refused document must give exactly its error text, nothing on standard output
// and no output file: type mismatches, unknown keys, values the field rules refuse or repair,
// disabled and read-only controls, and fields no entry can change.
TEST(CliEditFrom, BadDocumentsEndWithTheirMessageAndNothingSaved) {
    QTemporaryDir dir;
    const QString file0 = dir.filePath("default.dat");
    ASSERT_EQ(runCli({"new", file0}).exitCode, 0);
    const struct {
        const char* what;
        QByteArray document;
        QByteArray err; // exactly
    } cases[] = {
        {"unknown key", R"({"Frequncy": "931.0125"})",
         "tarnholm-cli edit: -: unknown key \"Frequncy\"; nothing saved\n"},
        {"a string for a number", R"({"CodeA": {"AlertTime": "30"}})",
         "tarnholm-cli edit: -: CodeA.AlertTime: expected a whole number, not a string; nothing "
         "saved\n"},
        {"a number for a flag", R"({"InvertData": 1})",
         "tarnholm-cli edit: -: InvertData: expected true or false, not a number; nothing "
         "saved\n"},
        {"an address two codes share", R"({"CapcodeB": "1234560"})",
         box("Vexara-Tarnholm-POCSAG-R010209-2015/03/23 (Customer Version)",
             "ERROR: Duplicate codes exists.") +
             "tarnholm-cli edit: -: CapcodeB (edtCodeB=1234560) refused; nothing saved\n"},
        {"a 15-character cadence", R"({"CodeA": {"Led1Cadence": "010101010101010"}})",
         box("Wrong cadence pattern",
             "Cadence must be a 16 digits binary NO.\nIt will be reset to 0101010101010101") +
             "tarnholm-cli edit: -: CodeA.Led1Cadence (A.edtSetLED1Cadence=010101010101010) "
             "refused; nothing saved\n"},
        {"a disabled code's field", R"({"CodeC": {"AlertTime": 30}})",
         "tarnholm-cli edit: -: CodeC.AlertTime (edtTime3=30) refused: control is disabled "
         "while chkCapCode3 is unticked; nothing saved\n"},
        {"a disabled code's Set dialog", R"({"CodeC": {"SetTime": 30}})",
         "tarnholm-cli edit: -: CodeC.SetTime (C.edtSetTime=30) refused: btnSet3: control is "
         "disabled while chkCapCode3 is unticked; nothing saved\n"},
        {"a time the rule repairs", R"({"CodeA": {"AlertTime": 0}})",
         box("Vexara-Tarnholm-POCSAG-R010209-2015/03/23 (Customer Version)",
             "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.") +
             "tarnholm-cli edit: -: CodeA.AlertTime (edtTime1=0) refused; nothing saved\n"},
        {"the serial number", R"({"SerialNumber": "QKAPABC123"})",
         "tarnholm-cli edit: -: SerialNumber (edtSerialNumber=QKAPABC123) refused: control is "
         "read-only; nothing saved\n"},
        {"the band", R"({"BandClass": 1})",
         "tarnholm-cli edit: -: BandClass refused: the saved codeplug holds 0 (900 MHz) (no "
         "entry changes it); nothing saved\n"},
        {"not an object", "[1, 2]",
         "tarnholm-cli edit: -: expected a JSON object keyed by field name; nothing saved\n"},
        {"a code that is no object", R"({"CodeA": 5})",
         "tarnholm-cli edit: -: CodeA: expected an object, not a number; nothing saved\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = dir.filePath("out" + QString::number(n++) + ".dat");
        // The document is passed on standard input, read by "--from -".
        const CliRun r = runCli({"edit", file0, "--from", "-", "-o", out}, c.document);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(), c.err.toStdString());
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFile::exists(out));
    }
    // Values the codeplug already holds are taken as they are, also for what no entry changes.
    const CliRun same =
        runCli({"edit", file0, "--from", "-", "-o", dir.filePath("same.dat")},
               R"({"SerialNumber": "0000000000", "BandClass": 0, "CodeC": {"AlertTime": 25}})");
    EXPECT_EQ(same.exitCode, 0) << same.err.constData();
}

// The schema describes the document dump writes: every key with its JSON type, nothing else.
TEST(CliEditFrom, SchemaDescribesTheDumpedDocument) {
    // The schema from "edit --schema" must list exactly the keys that "dump --default --json"
    // writes, each with the JSON type of its dumped value.
    const CliRun schema = runCli({"edit", "--schema"});
    ASSERT_EQ(schema.exitCode, 0);
    const QJsonObject s = QJsonDocument::fromJson(schema.out).object();
    // toBool(true) makes a schema without additionalProperties fail, because only an explicit
    // false passes.
    EXPECT_FALSE(s["additionalProperties"].toBool(true));
    const CliRun dump = runCli({"dump", "--default", "--json"});
    const QJsonObject d = QJsonDocument::fromJson(dump.out).object();
    // Every JSON number in the dump must be described as "integer"; any other kind of value maps
    // to "" and fails against the schema.
    auto typeOf = [](const QJsonValue& v) {
        return v.isBool() ? "boolean" : v.isDouble() ? "integer" : v.isString() ? "string" : "";
    };
    // QJsonObject keeps its keys sorted, so comparing keys() checks that both sides hold the same
    // set; a nested object must be typed "object".
    auto check = [&](const QJsonObject& doc, const QJsonObject& properties) {
        EXPECT_EQ(doc.keys(), properties.keys());
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QJsonObject p = properties[it.key()].toObject();
            if (it.value().isObject())
                EXPECT_EQ(p["type"].toString(), "object");
            else
                EXPECT_EQ(p["type"].toString(), typeOf(it.value()));
        }
    };
    check(d, s["properties"].toObject());
    // The nested code objects are checked against their own properties too, here for CodeA and
    // CodeF.
    for (const char* code : {"CodeA", "CodeF"})
        check(d[code].toObject(), s["properties"][code]["properties"].toObject());
}
