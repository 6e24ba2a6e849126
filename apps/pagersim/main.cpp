// tarnholm-pagersim: a simulated pager on a pseudo-terminal, for trying the programmer without
// hardware. Prints the device to open on its first line of output, then answers the programmer
// until SIGTERM or SIGINT.

#include "PtyPager.h"
#include "sim/CodeplugText.h"
#include "sim/SimOptions.h"
#include "sim/SimPager.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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
    std::error_code ec;
    if (const auto parent = std::filesystem::path(path).parent_path(); !parent.empty())
        std::filesystem::create_directories(parent, ec);
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        error = "cannot link " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tarnholm-pagersim");
    QCoreApplication::setApplicationVersion(TARNHOLM_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A simulated pager on a pseudo-terminal. Prints the device path on its first line.");
    parser.addHelpOption();
    parser.addVersionOption();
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
        "first-byte, sum, no-completion, hangup; EXCHANGE any, version, stamp, read, write, reset.",
        "FAULT");
    const QCommandLineOption baudOpt("baud",
                                     "Emulate the line time of each sent byte at this rate.", "N");
    const QCommandLineOption traceOpt("trace", "Log every byte both ways with its time to FILE.",
                                      "FILE");
    const QCommandLineOption dumpOpt("dump", "Save the memory as a codeplug file on exit.", "FILE");
    for (const auto* o : {&linkOpt, &memoryOpt, &firmwareOpt, &stampOpt, &bandOpt, &serialOpt,
                          &idOpt, &consistencyOpt, &patchOpt, &completionOpt, &resetOpt, &faultOpt,
                          &baudOpt, &traceOpt, &dumpOpt})
        parser.addOption(*o);
    parser.process(app);

    SimPager pager;
    std::string error;
    if (parser.isSet(memoryOpt)) {
        QFile file(parser.value(memoryOpt));
        if (!file.open(QIODevice::ReadOnly))
            return fail("cannot read " + file.fileName().toStdString());
        const QByteArray content = file.readAll();
        const auto image = readCodeplugFile(
            std::string(content.constData(), static_cast<std::size_t>(content.size())), error);
        if (!image)
            return fail(file.fileName().toStdString() + ": " + error);
        pager.loadCodeplug(*image);
    }
    if (parser.isSet(firmwareOpt))
        pager.setFirmwareText(parser.value(firmwareOpt).toStdString());
    if (parser.isSet(stampOpt))
        pager.setStamp(parser.value(stampOpt).toStdString());
    if (parser.isSet(bandOpt)) {
        const auto v = byteOption(parser.value(bandOpt));
        if (!v)
            return fail("--band takes a byte value");
        pager.setBandByte(*v);
    }
    if (parser.isSet(serialOpt))
        pager.setSerialNumber(parser.value(serialOpt).toStdString());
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
        const auto v = byteOption(parser.value(completionOpt));
        if (!v)
            return fail("--completion takes a byte value");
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

    PtyPager pty(pager);
    pty.setBaud(baud);
    if (parser.isSet(traceOpt) && !pty.setTrace(parser.value(traceOpt).toStdString()))
        return fail("cannot write " + parser.value(traceOpt).toStdString());
    if (!pty.open(error))
        return fail(error);

    const std::string linkPath = parser.value(linkOpt).toStdString();
    if (!linkPath.empty() && !makeLink(linkPath, pty.devicePath(), error))
        return fail(error);

    if (::pipe(g_stopPipe) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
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
        QFile file(parser.value(dumpOpt));
        const std::string text = codeplugFileText(pager.image());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text.data(), static_cast<qint64>(text.size())) !=
                static_cast<qint64>(text.size())) {
            std::fprintf(stderr, "tarnholm-pagersim: cannot write %s\n",
                         qPrintable(parser.value(dumpOpt)));
            return 1;
        }
    }
    return ok ? 0 : 1;
}
