// tarnholm-pagersim: a simulated pager on a pseudo-terminal, for trying the programmer without
// hardware. Prints the device to open on its first line of output, then answers the programmer
// until SIGTERM, SIGINT or SIGHUP.

#include "PtyPager.h"
#include "TarnholmVersion.h"
#include "files/FileIo.h"
#include "patches/Patches.h"
#include "sim/CodeplugText.h"
#include "sim/SimOptions.h"
#include "sim/SimPager.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnholm;
using namespace tarnholm::sim;

namespace {

int g_stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char c = 's';
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &c, 1);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "tarnholm-pagersim: %s\n", message.c_str());
    return 2;
}

std::optional<std::uint8_t> byteOption(const QString& text) {
    const auto v = parseNumber(text.toStdString());
    if (!v || *v > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(*v);
}

// Whose the link is: a running simulator holds a lock on "LINK.lock" for as long as it runs, so
// a second one started with the same --link refuses instead of taking the link over. The lock
// goes with the process, so a killed simulator's link is free again.
class LinkLock {
public:
    LinkLock() = default;
    ~LinkLock() {
        if (m_fd >= 0) {
            ::unlink(m_path.c_str());
            ::close(m_fd);
        }
    }
    LinkLock(const LinkLock&) = delete;
    LinkLock& operator=(const LinkLock&) = delete;

    bool take(const std::string& linkPath, std::string& error) {
        m_path = linkPath + ".lock";
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0) {
                error = "cannot create " + m_path + ": " + std::strerror(errno);
                return false;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                error = linkPath + " belongs to a simulator that is still running";
                return false;
            }
            // The file we locked must still be the one under that name (its owner may have
            // removed it on the way out).
            struct stat held {
            }, named{};
            if (::fstat(fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
                held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
                m_fd = fd;
                return true;
            }
            ::close(fd);
        }
        error = "cannot lock " + m_path;
        return false;
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// Replaces a symbolic link at path (never a regular file) by one pointing at target.
bool makeLink(const std::string& path, const std::string& target, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = path + " exists and is not a symbolic link";
            return false;
        }
        ::unlink(path.c_str());
    }
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        error = "cannot link " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// A file the simulator makes (--link, --trace, --dump) goes into a folder that exists: a typing
// error in the folder's name is refused rather than made into a tree of new folders.
std::optional<std::string> missingFolder(const std::string& option, const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (path.empty())
        return "--" + option + " takes a file name";
    if (parent.empty() || std::filesystem::is_directory(parent, ec))
        return std::nullopt;
    return "--" + option + " " + path + ": the folder " + parent.string() + " does not exist";
}

// The end of --help and --version: a lost line (stdout on a full disk) is no success.
int printed() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    std::fprintf(stderr, "tarnholm-pagersim: cannot write to standard output\n");
    return 1;
}

// The help, in the words of the other programs: this program's name, no Qt options.
std::string helpText(const QString& description, const std::vector<QCommandLineOption>& options) {
    auto syntax = [](const QCommandLineOption& o) {
        QStringList names;
        for (const QString& name : o.names())
            names << (name.size() == 1 ? "-" : "--") + name;
        QString text = names.join(", ");
        if (!o.valueName().isEmpty())
            text += " " + o.valueName();
        return text;
    };
    constexpr int kColumn = 26;
    constexpr int kWidth = 79;
    // Two blanks in a row belong to the text (the default firmware text has them): kept, and
    // never broken there.
    const QChar keep(0x00A0);
    auto wrap = [keep](QString text, int indent) {
        text.replace("  ", QString(2, keep));
        QString out;
        QString line;
        for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && indent + line.size() + 1 + word.size() > kWidth) {
                out += line + "\n" + QString(indent, ' ');
                line.clear();
            }
            line += (line.isEmpty() ? "" : " ") + word;
        }
        out += line + "\n";
        return out.replace(keep, ' ');
    };
    QString text = "Usage: tarnholm-pagersim [options]\n\n" + wrap(description, 0) + "\nOptions:\n";
    for (const QCommandLineOption& o : options) {
        QString entry = "  " + syntax(o);
        entry = entry.size() + 2 > kColumn ? entry + "\n" + QString(kColumn, ' ')
                                           : entry.leftJustified(kColumn);
        text += entry + wrap(o.description(), kColumn);
    }
    return text.toStdString();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tarnholm-pagersim");
    QCoreApplication::setApplicationVersion(TARNHOLM_VERSION);

    QCommandLineParser parser;
    const QString description =
        "A simulated pager on a pseudo-terminal, for trying the programmer without hardware. "
        "Prints the device path on its first line and runs until SIGTERM, SIGINT or SIGHUP.";
    const QCommandLineOption helpOpt({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption versionOpt("version", "Print the version and exit.");
    const QCommandLineOption linkOpt("link", "Make a symbolic link PATH to the device.", "PATH");
    const QCommandLineOption memoryOpt(
        "memory", "Load the codeplug from FILE (S-record text or a 2048-byte binary).", "FILE");
    const QCommandLineOption firmwareOpt(
        "firmware", "Firmware version text (default \"TPS-PAGER  010205\").", "TEXT");
    const QCommandLineOption stampOpt("stamp", "Codeplug stamp (six characters).", "DIGITS");
    const QCommandLineOption bandOpt("band", "Band byte (decimal or 0x-hex).", "N");
    const QCommandLineOption serialOpt("serial", "Serial number (ten characters).", "TEXT");
    const QCommandLineOption idOpt("pager-id", "Pager ID and complement as hex, e.g. 0FF0.", "HEX");
    const QCommandLineOption consistencyOpt("consistency", "Consistency byte.", "N");
    const QCommandLineOption patchOpt("patch-version", "Patch version byte of the data block.",
                                      "N");
    const QCommandLineOption completionOpt("completion", "Completion byte after a write (6 or 12).",
                                           "N");
    const QCommandLineOption resetOpt(
        "reset-answers", "Answers to successive reset commands: model, none or hex bytes.", "LIST");
    const QCommandLineOption faultOpt(
        "fault",
        "Inject a fault (repeatable): KIND[:EXCHANGE][,addr=N][,nth=N][,at=N]; KIND silence, nak, "
        "first-byte, sum, no-completion, hangup, lost; EXCHANGE any, version, stamp, read, write, "
        "reset; nth counts from 1 (without it every matching exchange).",
        "FAULT");
    const QCommandLineOption baudOpt("baud",
                                     "Emulate the line time of each sent byte at this rate.", "N");
    const QCommandLineOption traceOpt("trace", "Log every byte both ways with its time to FILE.",
                                      "FILE");
    const QCommandLineOption dumpOpt("dump", "Save the memory as a codeplug file on exit.", "FILE");
    const QCommandLineOption testPatchesOpt(
        "test-patches",
        "Accepted as by the other programs: a simulated pager always works with the "
        "stand-in patch images.");
    const std::vector<QCommandLineOption> options = {
        helpOpt,  versionOpt, linkOpt, memoryOpt,      firmwareOpt, stampOpt,
        bandOpt,  serialOpt,  idOpt,   consistencyOpt, patchOpt,    completionOpt,
        resetOpt, faultOpt,   baudOpt, traceOpt,       dumpOpt,     testPatchesOpt};
    for (const QCommandLineOption& o : options)
        parser.addOption(o);
    if (!parser.parse(app.arguments())) {
        QString why = parser.errorText(); // "Unknown option 'x'."
        if (why.endsWith('.'))
            why.chop(1);
        if (!why.isEmpty())
            why[0] = why[0].toLower();
        return fail(why.toStdString() + " (see --help)");
    }
    if (parser.isSet(helpOpt)) {
        std::fputs(helpText(description, options).c_str(), stdout);
        return printed();
    }
    if (parser.isSet(versionOpt)) {
        std::printf("tarnholm-pagersim %s\n", TARNHOLM_VERSION);
        return printed();
    }
    configurePatches(PatchStore::withStandIns());

    if (!parser.positionalArguments().isEmpty())
        return fail("unexpected argument \"" + parser.positionalArguments().first().toStdString() +
                    "\" (see --help)");

    SimPager pager;
    std::string error;
    if (parser.isSet(memoryOpt)) {
        const std::string path = parser.value(memoryOpt).toStdString();
        const auto content = readMemoryFile(path, error);
        if (!content)
            return fail(error);
        const auto image = readCodeplugFile(*content, error);
        if (!image)
            return fail(path + ": " + error);
        pager.loadCodeplug(*image);
    }
    if (parser.isSet(firmwareOpt)) {
        // The pager sends its version text behind a length byte.
        const std::string firmware = parser.value(firmwareOpt).toStdString();
        if (firmware.empty() || firmware.size() > 255)
            return fail("--firmware takes a text of 1 to 255 characters, e.g. "
                        "\"TPS-PAGER  010205\"");
        pager.setFirmwareText(firmware);
    }
    if (parser.isSet(stampOpt)) {
        const std::string stamp = parser.value(stampOpt).toStdString();
        if (!validStamp(stamp))
            return fail("--stamp takes six characters, e.g. 010209");
        pager.setStamp(stamp);
    }
    if (parser.isSet(bandOpt)) {
        const auto v = byteOption(parser.value(bandOpt));
        if (!v)
            return fail("--band takes a byte value");
        pager.setBandByte(*v);
    }
    if (parser.isSet(serialOpt)) {
        const std::string serial = parser.value(serialOpt).toStdString();
        if (!validSerial(serial))
            return fail("--serial takes ten characters, e.g. QKAPAAB123");
        pager.setSerialNumber(serial);
    }
    if (parser.isSet(idOpt)) {
        const auto bytes = parseHexBytes(parser.value(idOpt).toStdString());
        if (!bytes || bytes->size() != 2)
            return fail("--pager-id takes two hex bytes, e.g. 0FF0");
        pager.setPagerId((*bytes)[0], (*bytes)[1]);
    }
    if (parser.isSet(consistencyOpt)) {
        const auto v = byteOption(parser.value(consistencyOpt));
        if (!v)
            return fail("--consistency takes a byte value");
        pager.setConsistencyByte(*v);
    }
    if (parser.isSet(patchOpt)) {
        const auto v = byteOption(parser.value(patchOpt));
        if (!v || !pager.setPatchVersion(*v))
            return fail("--patch-version takes a byte value and a codeplug with a data block");
    }
    if (parser.isSet(completionOpt)) {
        // A pager ends a write with one of the two bytes the programmer accepts; a pager that
        // ends it otherwise is --fault no-completion.
        const auto v = byteOption(parser.value(completionOpt));
        if (!v || (*v != 6 && *v != 12))
            return fail("--completion takes 6 or 12");
        pager.setCompletionByte(*v);
    }
    if (parser.isSet(resetOpt)) {
        const auto answers = parseResetAnswers(parser.value(resetOpt).toStdString(), error);
        if (!answers)
            return fail(error);
        pager.setResetAnswers(*answers);
    }
    for (const QString& faultText : parser.values(faultOpt)) {
        const auto fault = parseFault(faultText.toStdString(), error);
        if (!fault)
            return fail("--fault " + faultText.toStdString() + ": " + error);
        pager.addFault(*fault);
    }
    int baud = 0;
    if (parser.isSet(baudOpt)) {
        const auto v = parseNumber(parser.value(baudOpt).toStdString());
        if (!v || *v < 50 || *v > 115200)
            return fail("--baud takes a rate between 50 and 115200");
        baud = static_cast<int>(*v);
    }

    for (const QCommandLineOption* o : {&linkOpt, &traceOpt, &dumpOpt})
        if (parser.isSet(*o))
            if (const auto missing =
                    missingFolder(o->names().first().toStdString(), parser.value(*o).toStdString()))
                return fail(*missing);

    // The memory goes to --dump at the end: refuse now what could not take it then (a folder, or
    // a pipe that would keep the simulator from ending).
    const std::string dumpPath = parser.value(dumpOpt).toStdString();
    if (struct stat st{};
        !dumpPath.empty() && ::stat(dumpPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail("--dump " + dumpPath + " is not a regular file");

    PtyPager pty(pager);
    pty.setBaud(baud);
    if (parser.isSet(traceOpt) && !pty.setTrace(parser.value(traceOpt).toStdString()))
        return fail("cannot write " + parser.value(traceOpt).toStdString());
    if (!pty.open(error))
        return fail(error);

    const std::string linkPath = parser.value(linkOpt).toStdString();
    LinkLock linkLock;
    if (!linkPath.empty() &&
        (!linkLock.take(linkPath, error) || !makeLink(linkPath, pty.devicePath(), error)))
        return fail(error);

    if (::pipe(g_stopPipe) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr); // a closed terminal ends it as cleanly
    ::signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", pty.devicePath().c_str());
    std::fflush(stdout);

    const bool ok = pty.run(g_stopPipe[0], error);
    if (!ok)
        std::fprintf(stderr, "tarnholm-pagersim: %s\n", error.c_str());

    if (!linkPath.empty()) {
        // Only our own link: someone may have pointed it elsewhere meanwhile.
        char target[4096] = {};
        const ssize_t n = ::readlink(linkPath.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == pty.devicePath())
            ::unlink(linkPath.c_str());
    }
    if (parser.isSet(dumpOpt)) {
        // Written as the programmer saves: a whole new file or the old one, never half of one.
        if (const auto failed = replaceFile(dumpPath, codeplugFileText(pager.image()))) {
            std::fprintf(stderr, "tarnholm-pagersim: %s\n",
                         failed->text.substr(failed->text.find('\n') + 1).c_str());
            return 1;
        }
    }
    return ok ? 0 : 1;
}
