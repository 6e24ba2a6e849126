// The command line's entries behave as the window's: edit --set and read -o against the editor
// model driven as the window drives it (focus moves, keys, Enter, Save), on codeplug files and on
// simulated pagers (tarnholm-pagersim on a pseudo-terminal for the command line, the same pager
// in process for the window).

#include "../common/PagersimProcess.h"
#include "CliRunner.h"

#include "codeplug/DefaultCodeplug.h"
#include "codeplug/Synth.h"
#include "commands/CodeplugFiles.h"
#include "commands/PagerCommands.h"
#include "editor/EditorModel.h"
#include "files/SRecord.h"
#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace tarnholm;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray printed(const std::vector<MessageBox>& boxes) {
    QByteArray out;
    for (const MessageBox& b : boxes)
        out += QByteArray::fromStdString("[" + b.caption + "]\n" + b.text + "\n\n");
    return out;
}

// What stderr shows of message boxes: everything but the program's own lines.
QByteArray boxesIn(const QByteArray& err) {
    QByteArray out;
    for (const QByteArray& line : err.split('\n'))
        if (!line.startsWith("tarnholm-cli") && line != "Nothing saved.")
            out += line + '\n';
    out.chop(1);
    return out;
}

// The default codeplug with the synthesizer words of another frequency (900 MHz class), as a
// pager set up elsewhere may hold them.
CodeplugImage withWords(long long hz) {
    CodeplugImage image = defaultCodeplug();
    SynthParams params;
    decodeSynthConfig(image, image.bandClass(), params);
    const EncodeResult words = encodeFrequency(hz, params.pllType, image.bandClass(),
                                               params.highSide, params.refHz, params.ifHz);
    EXPECT_TRUE(words.ok) << hz;
    storeEncoding(image, words);
    image.storeBlockChecksums();
    return image;
}

CodeplugImage withSynthN(u32 synthN) {
    CodeplugImage image = defaultCodeplug();
    image.setSynthN(synthN);
    image.storeBlockChecksums();
    return image;
}

// One thing the window's user does: an edit gets the focus and its keys (Enter at the end), a
// check box the focus and a click.
struct UserAction {
    std::string control;
    std::string keys; // edits: typed, then Enter; check boxes: "" (clicked)
};
using Actions = std::vector<UserAction>;

// The window on the editor model: the codeplug is loaded from a file or read from a pager, the
// user's actions follow, then Save from the tool bar (the pending field's rule, then the save).
struct Window {
    CodeplugImage image;
    EditorState state;
    FileBuffers buffers;
    RecordingPrompter prompter;
    NullProgress progress;
    FileContext files{image, state, buffers, prompter, progress};
    EditorModel model{image, state, prompter};

    Window() {
        startFromDefault(image, state);
        model.refreshPage(0);
    }
    bool load(const QString& path) {
        if (!commands::loadFile(files, path.toStdString()))
            return false;
        model.refreshPage(model.activePage());
        return true;
    }
    bool read(const CodeplugImage& pager) {
        sim::SimPager sim(pager);
        VirtualClock clock;
        sim::SimPort port(sim, clock);
        PagerLink link;
        PagerSession session{port, clock, link, prompter, progress, {}};
        return commands::readPager(model, session).success;
    }
    void act(const Actions& actions) {
        for (const UserAction& a : actions) {
            // A rule that sends the focus back gets a second click once its box is closed.
            if (!model.moveFocus(a.control))
                model.moveFocus(a.control);
            if (findField(a.control)->kind == ControlKind::Check) {
                model.click(a.control);
                continue;
            }
            model.typeKey(a.control, '\b');
            model.typeText(a.control, a.keys + "\r");
        }
    }
    QByteArray save(const QString& path) {
        if (!model.commitPending())
            return {};
        bool asked = false;
        const SaveOutcome out =
            commands::saveEditor(model, files, [&]() -> std::optional<std::string> {
                if (asked)
                    return std::nullopt;
                asked = true;
                return path.toStdString();
            });
        return out.status == SaveStatus::Saved ? readFile(path) : QByteArray();
    }
};

struct Pagersim : PagersimProcess {
    explicit Pagersim(const QStringList& args) : PagersimProcess(PAGERSIM_PATH, args) {}
};

const char* const kTimeBox =
    "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.";
const char* const kResetTo930 =
    "*** Invalid Frequency ***\nFrequency was out of range!\nIt will be reset to 930.5125";

} // namespace

// Each row: a codeplug file (edit) or a pager (read -o), what is entered, the boxes printed, a line
// stderr says, whether OUT is saved and the exit status. Rows with user actions are done in the
// window model too: its boxes and its saved file must be the command line's.
TEST(CliEntries, EntriesAndRepairsAsTheWindowMakesThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CodeplugImage plain = defaultCodeplug();
    const CodeplugImage below = withWords(925000000);
    const CodeplugImage above = withWords(935000000);
    const CodeplugImage edge = withWords(929000000);
    const CodeplugImage offRaster = withSynthN(plain.synthN() + 1);
    enum Kind { Edit, Read };
    const struct Row {
        const char* what;
        Kind kind;
        CodeplugImage codeplug;
        QStringList args;              // after "edit FILE -o OUT" or "read --port P -o OUT"
        std::optional<Actions> window; // the same in the window; nullopt: no window run
        std::vector<MessageBox> boxes; // exactly the boxes printed
        QByteArray said;               // a line stderr has ("" none asked)
        bool saved;
        int exit;
        bool existingOut = false; // OUT exists before the run
    } rows[] = {
        // The focus: the field that had it runs its rule when the next entry goes elsewhere and
        // before the save; the display gives it to edtFrequency.
        {"a time entered while the words are below the band",
         Edit,
         below,
         {"--set", "edtTime1=3"},
         Actions{{"edtTime1", "3"}},
         {MessageBox::plain(kResetTo930)},
         {},
         true,
         0},
        {"a check box clicked while the words are above the band",
         Edit,
         above,
         {"--set", "chkVIB1=0"},
         Actions{{"chkVIB1", ""}},
         {MessageBox::plain(kResetTo930)},
         {},
         true,
         0},
        {"no entry: the focused field runs its rule before the save",
         Edit,
         below,
         {},
         Actions{},
         {MessageBox::plain(kResetTo930)},
         {},
         true,
         0},
        {"an entry into the Set dialog leaves the frequency first",
         Edit,
         below,
         {"--set", "A.edtSetTime=7"},
         std::nullopt,
         {MessageBox::plain(kResetTo930)},
         {},
         true,
         0},
        {"pager in its band", Read, plain, {}, Actions{}, {}, {}, true, 0},
        {"pager at the band's lower edge", Read, edge, {}, Actions{}, {}, {}, true, 0},
        {"pager below the band",
         Read,
         below,
         {},
         Actions{},
         {MessageBox::plain(kResetTo930)},
         {},
         true,
         0},
        {"pager above the band",
         Read,
         above,
         {},
         Actions{},
         {MessageBox::plain(kResetTo930)},
         {},
         true,
         0},
        {"pager with words off the channel raster",
         Read,
         offRaster,
         {},
         Actions{},
         {},
         {},
         true,
         0},

        // One policy: a value given on the command line that a rule does not store as given
        // ends the command with its box and nothing saved.
        {"a time out of range",
         Edit,
         plain,
         {"--set", "edtTime1=0"},
         {},
         {MessageBox::plain(kTimeBox)},
         "edtTime1=0 refused; nothing saved",
         false,
         1},
        {"a Set dialog time out of range",
         Edit,
         plain,
         {"--set", "A.edtSetTime=0"},
         {},
         {MessageBox::plain(kTimeBox)},
         "A.edtSetTime=0 refused; nothing saved",
         false,
         1},
        {"an illegal address",
         Edit,
         plain,
         {"--set", "edtCodeA=7654321"},
         {},
         {MessageBox::plain(
             "Address 1 is an illegal POCSAG address! The nearest default will be used.")},
         "edtCodeA=7654321 refused; nothing saved",
         false,
         1},
        {"a frequency out of the band",
         Edit,
         plain,
         {"--set", "edtFrequency=925"},
         {},
         {MessageBox::plain(kResetTo930)},
         "edtFrequency=925 refused; nothing saved",
         false,
         1},
        {"a short cadence",
         Edit,
         plain,
         {"--set", "edtCadence1=1010"},
         {},
         {MessageBox::captioned("Wrong cadence pattern",
                                "Cadence must be a 8 digits binary NO.\nIt will be reset to "
                                "01010101",
                                BoxIcon::Error)},
         "edtCadence1=1010 refused; nothing saved",
         false,
         1},
        {"a timer stored in five-second steps",
         Edit,
         plain,
         {"--set", "edtOutofRangeTimer=123"},
         {},
         {},
         "edtOutofRangeTimer=123 refused: stored as 120; nothing saved",
         false,
         1},
        {"a value stored as given",
         Edit,
         plain,
         {"--set", "edtOutofRangeTimer=125"},
         Actions{{"edtOutofRangeTimer", "125"}},
         {},
         {},
         true,
         0},

        // Entries the window cannot make.
        {"the Set dialog of a disabled code",
         Edit,
         plain,
         {"--set", "C.edtSetTime=5"},
         {},
         {},
         "C.edtSetTime=5 refused: btnSet3: control is disabled while chkCapCode3 is unticked",
         false,
         1},
        {"the band option",
         Edit,
         plain,
         {"--set", "rgpBandOption=1"},
         {},
         {},
         "rgpBandOption=1 refused: control is disabled; nothing saved",
         false,
         1},
        {"the PLL choice",
         Edit,
         plain,
         {"--set", "rgpPLLICOption=1"},
         {},
         {},
         "rgpPLLICOption=1 refused: control is hidden in the window; nothing saved",
         false,
         1},
        {"the serial number",
         Edit,
         plain,
         {"--set", "edtSerialNumber=QKAPABC123"},
         {},
         {},
         "edtSerialNumber=QKAPABC123 refused: control is read-only; nothing saved",
         false,
         1},
        {"the pager password",
         Edit,
         plain,
         {"--set", "edtPagerPassword=abc"},
         {},
         {},
         "edtPagerPassword=abc refused: control is hidden in the window; nothing saved",
         false,
         1},

        // --yes answers the replace question without printing it; -v says what it decided.
        {"--yes over an existing file", Edit, plain, {"--yes"}, {}, {}, {}, true, 0, true},
        {"--yes -v over an existing file",
         Edit,
         plain,
         {"--yes", "-v"},
         {},
         {},
         "out.dat replaced (--yes); the old file is ",
         true,
         0,
         true},
        {"--no -v over an existing file",
         Edit,
         plain,
         {"--no", "-v"},
         {},
         {},
         "out.dat exists; not replaced (--no)\n",
         false,
         1,
         true},
        {"--yes over an existing file after a read",
         Read,
         plain,
         {"--yes", "-v"},
         Actions{},
         {},
         "out.dat replaced (--yes)",
         true,
         0,
         true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString sub = dir.filePath(QString::number(n++));
        ASSERT_TRUE(QDir().mkpath(sub));
        const QString file = sub + "/in.dat";
        writeFile(file, QByteArray::fromStdString(formatSRecords(row.codeplug)));
        const QString out = sub + "/out.dat";
        const QByteArray old = "an older file\n";
        if (row.existingOut)
            writeFile(out, old);

        CliRun r;
        std::optional<Pagersim> sim;
        if (row.kind == Edit) {
            r = runCli(QStringList{"edit", file, "-o", out} + row.args);
        } else {
            sim.emplace(QStringList{"--link", sub + "/pager", "--memory", file});
            ASSERT_FALSE(sim->device.isEmpty());
            r = runCli(QStringList{"read", "--port", sub + "/pager", "-o", out} + row.args);
        }
        EXPECT_EQ(r.exitCode, row.exit) << r.err.constData();
        QByteArray expected = printed(row.boxes);
        if (row.kind == Read && row.exit == 0)
            expected.prepend("[Information]\nCodeplug  has  been  Read!\n\n");
        EXPECT_EQ(boxesIn(r.err).toStdString(), expected.toStdString());
        EXPECT_TRUE(r.err.contains(row.said)) << r.err.constData();
        const QByteArray saved = readFile(out);
        EXPECT_EQ(!saved.isEmpty() && saved != old, row.saved);
        if (row.saved) {
            EXPECT_EQ(r.out.trimmed(), out.toUtf8());
        }

        if (!row.window)
            continue;
        // The same in the window: the same boxes and the same file.
        Window w;
        if (row.kind == Edit)
            ASSERT_TRUE(w.load(file));
        else
            ASSERT_TRUE(w.read(row.codeplug));
        w.act(*row.window);
        const QByteArray windowSaved = w.save(sub + "/window.dat");
        ASSERT_FALSE(windowSaved.isEmpty());
        EXPECT_EQ(saved, windowSaved);
        std::vector<MessageBox> windowBoxes;
        for (const MessageBox& b : w.prompter.boxes)
            windowBoxes.push_back(b);
        EXPECT_EQ(printed(windowBoxes).toStdString(), expected.toStdString());
    }
}
