// The settings file and the port menu's tables, without a window.

#include "ui/PortSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

using namespace tarnholm;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("tarnholm-settings-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string read() const {
        std::ifstream in(path / kSettingsFileName, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& text) const {
        std::ofstream(path / kSettingsFileName, std::ios::binary) << text;
    }
};

} // namespace

TEST(SettingsText, ReadsTwoShortLinesWithTheIntegerRule) {
    struct Case {
        const char* text;
        int port, count;
    } cases[] = {
        {"1\r\n16\r\n", 1, 16},
        {"12\r\n4\r\n", 12, 4},
        {"3\r\n300\r\n", 3, 300},
        {"3\n300", 3, 300},        // LF and no final break
        {"  7x\r\n+9 \r\n", 7, 9}, // blanks, sign, digits up to the first non-digit
        {"256\r\n-2\r\n", 256, -2},
        {"12ab34\r\n8\r\n", 12, 34}, // "12ab"; the rest "34" is line 2, "8" is not read
        {"5\r\n0\r\n", 5, 0},        // a count that is there is kept, even 0
        {"5\r\n", 5, 16},            // no second line: 16 items
        {"5", 5, 16},
        // No usable port (empty, broken, outside 1..256): both defaults, never a count of 0.
        {"", 1, 16},
        {"\r\n\r\n", 1, 16},
        {"12345\r\n8\r\n", 1, 16}, // "1234" is no port
        {"0\r\n4\r\n", 1, 16},
        {"257\r\n4\r\n", 1, 16},
        {"abc\r\n4\r\n", 1, 16},
        {"-3\r\n4\r\n", 1, 16},
    };
    for (const Case& c : cases) {
        const PortSettings s = parseSettings(c.text);
        EXPECT_EQ(s.port, c.port) << c.text;
        EXPECT_EQ(s.visibleCount, c.count) << c.text;
    }
    EXPECT_EQ(formatSettings({10, 16}), "10\r\n16\r\n");
}

TEST(SettingsText, VisibleItemsAreCountClampedToTheTable) {
    EXPECT_EQ(shownPortItems(16), 16);
    EXPECT_EQ(shownPortItems(300), 256);
    EXPECT_EQ(shownPortItems(-3), 0);
    EXPECT_EQ(shownPortItems(0), 0);
}

TEST(SettingsFile, MissingFileIsCreatedWithTheDefaults) {
    TempDir dir;
    const SettingsLoad l = loadOrCreateSettings(dir.path);
    EXPECT_TRUE(l.created);
    EXPECT_TRUE(l.error.empty());
    EXPECT_EQ(l.settings.port, 1);
    EXPECT_EQ(l.settings.visibleCount, 16);
    EXPECT_EQ(dir.read(), "1\r\n16\r\n");
    // A second start reads it back without writing.
    dir.write("12\r\n4\r\n");
    const SettingsLoad again = loadOrCreateSettings(dir.path);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.settings.port, 12);
    EXPECT_EQ(again.settings.visibleCount, 4);
    EXPECT_EQ(dir.read(), "12\r\n4\r\n");
}

TEST(SettingsFile, RewriteOnlyWhileTheFileExists) {
    TempDir dir;
    EXPECT_EQ(rewriteSettings(dir.path, {10, 4}), RewriteStatus::NoFile);
    EXPECT_FALSE(fs::exists(dir.path / kSettingsFileName));
    dir.write("1\r\n4\r\n");
    EXPECT_EQ(rewriteSettings(dir.path, {10, 4}), RewriteStatus::Written);
    EXPECT_EQ(dir.read(), "10\r\n4\r\n");
}

TEST(SettingsFile, OnlyTheBytesOfTheTwoLinesAreRead) {
    TempDir dir;
    // A file as long as the limit allows: what follows the two lines plays no part.
    dir.write("7\r\n9\r\n" + std::string(kSettingsFileLimit - 6, 'x'));
    const SettingsLoad l = loadOrCreateSettings(dir.path);
    EXPECT_TRUE(l.error.empty()) << l.error;
    EXPECT_EQ(l.settings.port, 7);
    EXPECT_EQ(l.settings.visibleCount, 9);
    // The longest two lines the reader takes.
    dir.write("  12\r\n 300\r\n" + std::string(100, '9'));
    const SettingsLoad longest = loadOrCreateSettings(dir.path);
    EXPECT_EQ(longest.settings.port, 12);
    EXPECT_EQ(longest.settings.visibleCount, 300);
}

// Entries that are no settings file of ours are never opened: a FIFO would block the window
// until a writer came, a device or a huge file would be read without end. The defaults are in
// force, a message names the file, and a port choice does not write into it either.
TEST(SettingsFile, FifoDeviceFolderAndHugeFileAreNeitherReadNorWritten) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is a FIFO"},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "it is a device"},
        {"link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
         "it is a device"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder"},
        {"huge file",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << "3\r\n8\r\n";
             fs::resize_file(p, std::uintmax_t(1) << 31); // sparse: 2 GB that take no room
         },
         "far more than two short lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir.path / kSettingsFileName;
        c.make(file);
        const fs::file_status before = fs::symlink_status(file);
        const SettingsLoad l = loadOrCreateSettings(dir.path);
        EXPECT_FALSE(l.created);
        EXPECT_EQ(l.settings.port, 1);
        EXPECT_EQ(l.settings.visibleCount, 16);
        EXPECT_NE(l.error.find(file.string()), std::string::npos) << l.error;
        EXPECT_NE(l.error.find(c.reason), std::string::npos) << l.error;
        EXPECT_EQ(rewriteSettings(dir.path, {3, 16}), RewriteStatus::Failed);
        EXPECT_EQ(fs::symlink_status(file).type(), before.type());
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(fs::file_size(file), std::uintmax_t(1) << 31);
        }
    }
}

TEST(SettingsFile, UnwritableFolderIsReportedNotCreated) {
    TempDir dir;
    const fs::path missing = dir.path / "no" / "such" / "folder";
    const SettingsLoad l = loadOrCreateSettings(missing);
    EXPECT_FALSE(l.created);
    EXPECT_FALSE(l.error.empty());
    EXPECT_EQ(l.settings.port, 1);
    EXPECT_EQ(l.settings.visibleCount, 16);
}

TEST(PortItems, NamesCaptionsShortcutsAndBack) {
    EXPECT_EQ(portItemName(1), "UseCOM1");
    EXPECT_EQ(portItemCaption(256), "Use COM 256");
    EXPECT_EQ(portItemShortcut(9), "Ctrl+9");
    EXPECT_EQ(portItemShortcut(10), "");
    EXPECT_EQ(portOfItemName("UseCOM12"), 12);
    EXPECT_EQ(portOfItemName("UseCOM257"), std::nullopt);
    EXPECT_EQ(portOfItemName("UseCOM"), std::nullopt);
}
