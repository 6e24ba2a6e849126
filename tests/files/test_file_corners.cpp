// Load and Save at the corners of the file system: files that are not files, backups that cannot
// be made, links, names that are not UTF-8 or are long, a file-size limit, and saves killed on
// the way.

#include "TestSupport.h"

#include "files/LoadSave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tarnholm;
using namespace tarnholm::test;
namespace fs = std::filesystem;

namespace {

struct Session {
    CodeplugImage image;
    PagerData state;
    FileBuffers buffers;
    RecordingPrompter prompter;
    NullProgress progress;
    FileContext ctx{image, state, buffers, prompter, progress};

    Session() { startFromDefault(image, state); }

    SaveOutcome saveAs(const fs::path& path) {
        bool asked = false;
        return saveCodeplug(ctx, [&]() -> std::optional<std::string> {
            if (asked)
                return std::nullopt;
            asked = true;
            return path.string();
        });
    }
};

std::vector<std::string> leftoverTemps(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".tmp") == 0)
            names.push_back(n);
    }
    return names;
}

const std::string kOld = "old content\r\n";

// Loads in another thread, so that a load that blocks fails the test instead of hanging it;
// a blocked open of a pipe is then released by opening the pipe's other end.
LoadStatus loadWithinSeconds(Session& s, const fs::path& path, bool& finished) {
    auto result = std::async(std::launch::async, [&] { return loadCodeplugFile(path, s.ctx); });
    finished = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    return result.get();
}

} // namespace

TEST(FileCorners, LoadAndSaveCases) {
    enum class Op { Load, Save, SaveThenLoad };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> setup;
        Op op;
        std::string file;
        int status;          // LoadStatus or SaveStatus, as int
        std::string message; // part of the last box; empty: no box but the replace question
        std::function<void(const fs::path&, const Session&)> check;
    };
    const auto oldKept = [](const std::string& name) {
        return
            [name](const fs::path& dir, const Session&) { EXPECT_EQ(readAll(dir / name), kOld); };
    };
    const Case cases[] = {
        {"named pipe with no writer",
         [](const fs::path& d) { ::mkfifo((d / "p.dat").c_str(), 0600); }, Op::Load, "p.dat",
         int(LoadStatus::FileError), "it is a named pipe, not a codeplug file", nullptr},
        {"a device", nullptr, Op::Load, "/dev/null", int(LoadStatus::FileError),
         "Cannot read the file \"/dev/null\": it is a device", nullptr},
        {"backup name is a folder",
         [](const fs::path& d) {
             writeAll(d / "a.dat", kOld);
             fs::create_directory(d / "a.dat.bak");
         },
         Op::Save, "a.dat", int(SaveStatus::FileError), "Cannot make the backup copy",
         oldKept("a.dat")},
        {"backup copy fails",
         [](const fs::path& d) {
             writeAll(d / "a.dat", kOld);
             fs::create_symlink("nofolder/a.dat.bak", d / "a.dat.bak");
         },
         Op::Save, "a.dat", int(SaveStatus::FileError), "was not replaced", oldKept("a.dat")},
        {"dangling link is written through",
         [](const fs::path& d) { fs::create_symlink("real.dat", d / "link.dat"); }, Op::Save,
         "link.dat", int(SaveStatus::Saved), "",
         [](const fs::path& d, const Session& s) {
             EXPECT_TRUE(fs::is_symlink(d / "link.dat"));
             EXPECT_EQ(readAll(d / "real.dat"), s.buffers.text);
         }},
        {"Latin-1 name", nullptr, Op::SaveThenLoad, "lat\xe9.dat", int(LoadStatus::Accepted), "",
         [](const fs::path& d, const Session&) {
             std::vector<std::string> names;
             for (const auto& e : fs::directory_iterator(d))
                 names.push_back(e.path().filename().string());
             EXPECT_EQ(names, std::vector<std::string>{"lat\xe9.dat"});
         }},
        {"name of 240 characters", nullptr, Op::Save, std::string(236, 'n') + ".dat",
         int(SaveStatus::Saved), "",
         [](const fs::path& d, const Session& s) {
             EXPECT_EQ(readAll(d / (std::string(236, 'n') + ".dat")), s.buffers.text);
         }},
        {"name of 251 characters over an old file",
         [](const fs::path& d) { writeAll(d / (std::string(247, 'm') + ".dat"), kOld); }, Op::Save,
         std::string(247, 'm') + ".dat", int(SaveStatus::Saved), "",
         [](const fs::path& d, const Session& s) {
             EXPECT_EQ(readAll(d / (std::string(247, 'm') + ".dat")), s.buffers.text);
             EXPECT_EQ(readAll(d / (std::string(247, 'm') + ".dat.bak")), kOld);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (c.setup)
            c.setup(dir.path());
        Session s;
        s.prompter.script = {Answer::Yes};
        const fs::path path = dir / c.file;
        int status = -1;
        if (c.op == Op::Load) {
            bool finished = false;
            status = int(loadWithinSeconds(s, path, finished));
            EXPECT_TRUE(finished) << "the load blocked";
        } else {
            status = int(s.saveAs(path).status);
            if (c.op == Op::SaveThenLoad && status == int(SaveStatus::Saved)) {
                Session l;
                status = int(loadCodeplugFile(path, l.ctx));
            }
        }
        EXPECT_EQ(status, c.status);
        if (c.message.empty()) {
            for (const MessageBox& box : s.prompter.boxes)
                EXPECT_EQ(box.caption, "Save As - Warning") << box.text;
        } else {
            ASSERT_FALSE(s.prompter.boxes.empty());
            EXPECT_NE(s.prompter.boxes.back().text.find(c.message), std::string::npos)
                << s.prompter.boxes.back().text;
        }
        if (c.check)
            c.check(dir.path(), s);
        EXPECT_EQ(leftoverTemps(dir.path()), std::vector<std::string>{});
    }
}

// A file-size limit ends the save with the usual message; without care the program would be
// ended by SIGXFSZ. Run in a child, as the limit is the whole process's.
TEST(FileCorners, FileSizeLimitEndsTheSaveWithItsMessage) {
    ScratchDir dir;
    writeAll(dir / "a.dat", kOld);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Session s;
        s.prompter.script = {Answer::Yes};
        const SaveOutcome out = s.saveAs(dir / "a.dat");
        const bool reported = out.status == SaveStatus::FileError && !s.prompter.boxes.empty() &&
                              s.prompter.boxes.back().text.find(
                                  "Cannot write the file \"" + (dir / "a.dat").string() +
                                  "\": File too large") != std::string::npos;
        ::_exit(reported ? 0 : 1);
    }
    int wstatus = 0;
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    EXPECT_EQ(readAll(dir / "a.dat"), kOld);
    EXPECT_EQ(leftoverTemps(dir.path()), std::vector<std::string>{});
}

// Saves killed at random moments (a fixed seed): the target is always one whole version, and
// once a save has run to its end no temporary file is left.
TEST(FileCorners, KilledSavesLeaveTheTargetWholeAndNoTempFile) {
    ScratchDir dir;
    const fs::path target = dir / "series.dat";
    const std::string first = textOf(validImage());
    CodeplugImage other = validImage();
    other.setByte(100, 0x55);
    const std::string second = textOf(other);
    writeAll(target, first);

    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    for (int kill = 0; kill < 300; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                replaceFile(target, i % 2 ? first : second);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
        const std::string now = readAll(target);
        ASSERT_TRUE(now == first || now == second) << "after kill " << kill;
    }
    // A temporary name exists only between naming and renaming the new file; whatever a kill
    // left there goes with the next save of that name.
    ASSERT_FALSE(replaceFile(target, first).has_value());
    EXPECT_EQ(readAll(target), first);
    EXPECT_EQ(leftoverTemps(dir.path()), std::vector<std::string>{});
}
