// The settings file and the port menu's tables, without a window.

#include "ui/PortSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
        {"12345\r\n8\r\n", 1, 5}, // "1234" is no port; the rest "5" is line 2
        {"", 1, 0},               // empty: the default port
        {"0\r\n16\r\n", 1, 16},   // outside 1..256: the default port
        {"257\r\n16\r\n", 1, 16},
        {"abc\r\n16\r\n", 1, 16},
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
