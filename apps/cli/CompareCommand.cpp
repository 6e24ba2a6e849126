// The compare command: does the pager hold what a codeplug file says? A returned pager is checked
// against the customer's file before it goes back. The pager is only read.

#include "CliFiles.h"
#include "Commands.h"
#include "FieldDiff.h"
#include "JsonResult.h"
#include "PagerReadJob.h"

#include <QJsonArray>

namespace tarnholm::cli {

namespace {

// Plugs into runOnPagerRead. prepare loads FILE, judge compares the pager's codeplug with it, and
// addToJson fills the --json result in both the read and unread cases.
class CompareJob : public PagerReadJob {
public:
    std::optional<int> prepare(const CommandParser& parser) override {
        m_path = parser.positionalArguments().first();
        // The file first: a file that would not load is no reason to talk to the pager.
        CliSession session;
        if (session.load(m_path)) {
            // Keeps the bytes FILE holds, so the comparison is against the file itself rather than
            // the image built from it.
            m_file = CodeplugImage(session.buffers.load);
            return std::nullopt;
        }
        // Even on refusal, --json prints a result carrying the load's boxes. addToJson(false)
        // marks it "trouble".
        if (parser.isSet("json")) {
            QJsonObject result = resultJson("compare", Trouble, session.prompter.boxes());
            addToJson(result, false);
            printJson(result);
        }
        return Trouble;
    }

    int judge(const CodeplugImage& pager, bool json) override {
        // The file comes first, matching the "file" -> "pager" labels used in the JSON.
        m_differences = diffFields(*m_file, pager);
        if (!json)
            printDifferences(m_differences);
        // No differences gives status 0; any difference gives 1.
        return m_differences.empty() ? Ok : Failed;
    }

    void addToJson(QJsonObject& result, bool pagerRead) const override {
        result.insert("file", m_path);
        result.insert("result", !pagerRead              ? "trouble"
                                : m_differences.empty() ? "agree"
                                                        : "differ");
        // When the pager was not read, agree and differences are null rather than false or empty,
        // so "not known" differs from "differ".
        result.insert("agree", pagerRead ? QJsonValue(m_differences.empty()) : QJsonValue());
        result.insert("differences",
                      pagerRead ? QJsonValue(differencesJson(m_differences, "file", "pager"))
                                : QJsonValue());
    }

private:
    QString m_path;
    std::optional<CodeplugImage> m_file;
    std::vector<FieldDifference> m_differences;
};

} // namespace

int runCompare(const QStringList& args) {
    CommandParser parser("compare");
    parser.setApplicationDescription(
        "Read the pager, as Read Pager does (nothing is written to it), and list the fields in "
        "which it differs from the codeplug FILE, as 'diff FILE PAGER' would: field name, value "
        "in FILE -> value in the pager. FILE must pass the Load command's checks; it is checked "
        "before the pager is touched.\n"
        "Exit status: 0 the pager holds what FILE says, 1 they differ, 2 trouble: FILE refused "
        "or unreadable, the pager could not be read (its message says why), no single pager for "
        "--port auto, or a usage error.");
    parser.addPositionalArgument("FILE", "Codeplug file to compare the pager with; \"-\" reads "
                                         "standard input.");
    CompareJob job;
    return runOnPagerRead(parser, args, job);
}

} // namespace tarnholm::cli
