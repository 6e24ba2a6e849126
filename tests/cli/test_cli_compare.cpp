// tarnholm-cli compare against tarnholm-pagersim on a pseudo-terminal, in real time: agreeing,
// differing (in diff's own lines), and the troubles that are no difference.

#include "../common/PagersimProcess.h"
#include "CliRunner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts tarnholm-pagersim with the given arguments, which here choose the link name, a trace file
// or a firmware stamp.
struct Pagersim : PagersimProcess {
    explicit Pagersim(const QStringList& args) : PagersimProcess(PAGERSIM_PATH, args) {}
};

// Gives an empty array when the file cannot be opened, so a trace that was never written also
// equals "".
QByteArray fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A standard output that is not a JSON object yields an empty object, so the field checks below
// fail rather than crash.
QJsonObject jsonOf(const CliRun& r) {
    return QJsonDocument::fromJson(r.out).object();
}

} // namespace

TEST(CliCompare, ThePagerAgainstItsOwnCodeplugAndAnEditedOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("pager");
    const QString trace = dir.filePath("pager.trace");
    // The simulator's pseudo-terminal is reached through the link path, which every command below
    // passes as --port; the trace logs what the pager received.
    Pagersim sim({"--link", link, "--trace", trace});
    ASSERT_FALSE(sim.device.isEmpty());

    const QString own = dir.filePath("own.dat");
    const CliRun read = runCli({"read", "--port", link, "-o", own});
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    // A pager compared with the file just read from it must agree: status 0, nothing on standard
    // output, and only the read's information box on standard error.
    const CliRun agree = runCli({"compare", "--port", link, own});
    EXPECT_EQ(agree.exitCode, 0) << agree.err.constData();
    EXPECT_EQ(agree.out, "");
    EXPECT_TRUE(agree.err.contains("[Information]\nCodeplug  has  been  Read!\n\n"));

    const QString edited = dir.filePath("edited.dat");
    // Two edited fields, capcode A and the VIB box, so the comparison must report at least two
    // lines.
    const CliRun edit =
        runCli({"edit", own, "--set", "edtCodeA=1234567", "--set", "chkVIB1=0", "-o", edited});
    ASSERT_EQ(edit.exitCode, 0) << edit.err.constData();
    const CliRun differ = runCli({"compare", "--port", link, edited});
    EXPECT_EQ(differ.exitCode, 1) << differ.err.constData();
    // Each line reads "field: file value -> pager value"; the file now says 1234567 while the
    // pager still holds 1234560.
    EXPECT_TRUE(differ.out.contains("CapcodeA: 1234567 -> 1234560\n")) << differ.out.constData();
    // The lines diff prints for the file against what the pager held.
    const CliRun diff = runCli({"diff", edited, own});
    EXPECT_EQ(diff.exitCode, 1);
    // Byte-for-byte equal to diff of the edited file against the read one, so both commands share
    // one line format and order.
    EXPECT_EQ(differ.out, diff.out);
    EXPECT_GE(differ.out.count('\n'), 2);

    const CliRun json = runCli({"compare", "--port", link, edited, "--json", "-q"});
    EXPECT_EQ(json.exitCode, 1);
    const QJsonObject o = jsonOf(json);
    EXPECT_EQ(o["command"].toString(), "compare");
    EXPECT_EQ(o["status"].toInt(), 1);
    EXPECT_EQ(o["result"].toString(), "differ");
    EXPECT_EQ(o["agree"], QJsonValue(false));
    EXPECT_EQ(o["file"].toString(), edited);
    EXPECT_EQ(o["device"].toString(), link);
    EXPECT_EQ(o["pager"].toObject()["firmware"].toString(), "TPS-PAGER  010205");
    const QJsonArray differences = o["differences"].toArray();
    // The JSON holds one entry per printed line, each with the field name, the file's value and
    // the pager's value.
    EXPECT_EQ(differences.size(), differ.out.count('\n'));
    EXPECT_TRUE(differences.contains(
        QJsonObject{{"field", "CapcodeA"}, {"file", "1234567"}, {"pager", "1234560"}}))
        << json.out.constData();
    // The unedited file in JSON form: result "agree" with an empty differences array, not a
    // missing one.
    const QJsonObject same = jsonOf(runCli({"compare", "--port", link, own, "--json", "-q"}));
    EXPECT_EQ(same["result"].toString(), "agree");
    EXPECT_EQ(same["differences"].toArray().size(), 0);

    // Reads only: the pager never saw a write command.
    ASSERT_TRUE(sim.stop());
    const QByteArray lines = fileText(trace);
    EXPECT_TRUE(lines.contains(" > 72\n"));
    EXPECT_FALSE(lines.contains(" > 77\n"));
}

// A pager that could not be read, a file that is refused, a usage error: status 2, never the 1
// of a difference. A refused file ends the command before the pager is touched.
TEST(CliCompare, TroubleIsNoDifference) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("default.dat");
    // A default codeplug that loads, for the cases whose trouble lies elsewhere.
    ASSERT_EQ(runCli({"new", file}).exitCode, 0);
    const QString broken = dir.filePath("broken.dat");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One record line followed by a line that is no record, so loading stops well before the
        // data records are complete.
        f.write("S00600004844521B\r\nnot a record\r\n");
    }
    const QString later = dir.filePath("later");
    // This stamp makes the simulated pager refuse to be read, giving the later-version warning
    // expected below.
    Pagersim refusing({"--link", later, "--stamp", "010210"});
    ASSERT_FALSE(refusing.device.isEmpty());
    const QString untouched = dir.filePath("untouched");
    const QString untouchedTrace = dir.filePath("untouched.trace");
    // Used only by cases that must fail before the port is opened; its trace has to stay empty.
    Pagersim idle({"--link", untouched, "--trace", untouchedTrace});
    ASSERT_FALSE(idle.device.isEmpty());

    struct Case {
        const char* what;
        QStringList args;
        QByteArray errHas;
    };
    const std::vector<Case> cases = {
        {"a pager that refuses to be read",
         {"--port", later, file},
         "[Warning]\nThis pager has been programmed with a later\nPPS version. It cannot be read "
         "by this PPS.\n\n"},
        {"no device", {"--port", dir.filePath("nothing"), file}, "does not exist"},
        {"a file that does not load",
         {"--port", untouched, broken},
         "The file ends before its 128th data record is complete!"},
        {"no FILE", {"--port", untouched}, "tarnholm-cli compare: expected one FILE"},
        {"no port", {file}, "tarnholm-cli compare: --port PORT is required"},
    };
    // Every kind of trouble ends with status 2, a specific message on standard error and nothing
    // on standard output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun r = runCli(QStringList{"compare"} + c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.errHas)) << r.err.constData();
        EXPECT_EQ(r.out, "");
    }
    // In JSON, trouble reads "trouble", with agree and differences null rather than false or
    // empty, and exactly one message.
    const CliRun json = runCli({"compare", "--port", later, file, "--json"});
    EXPECT_EQ(json.exitCode, 2);
    const QJsonObject o = jsonOf(json);
    EXPECT_EQ(o["status"].toInt(), 2);
    EXPECT_EQ(o["result"].toString(), "trouble");
    EXPECT_TRUE(o["agree"].isNull());
    EXPECT_TRUE(o["differences"].isNull());
    EXPECT_EQ(o["messages"].toArray().size(), 1);

    // The trace is checked only after the simulator has stopped: neither the broken file nor the
    // usage errors may have reached this pager.
    ASSERT_TRUE(idle.stop());
    EXPECT_EQ(fileText(untouchedTrace), "");
}
