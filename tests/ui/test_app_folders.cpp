// Where the settings and the dialogs' start folder live: beside a copy run from its build or an
// unpacked folder, in the user's folders for an installed program.

#include "ui/AppFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarnholm;
namespace fs = std::filesystem;

TEST(AppFolders, InstalledProgramsUseTheUsersFoldersCopiesKeepTheirOwn) {
    const fs::path root =
        fs::temp_directory_path() /
        ("tarnholm-folders-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root);
    const fs::path config = root / "home/.config/TarnholmP";
    const fs::path documents = root / "home/Documents";
    struct Case {
        const char* program;  // the program's folder under root
        const char* makeAlso; // a folder made beside it, or nullptr
        bool installed;
    } cases[] = {
        {"usr/bin", "usr/share/tarnholmp", true},
        {"opt/tp/bin", "opt/tp/share/tarnholmp", true},
        {"src/tarnholmp/build/src/ui", nullptr, false}, // a build tree
        {"unpacked/TarnholmP", nullptr, false},         // an unpacked folder
        {"other/bin", "other/share/something", false},  // a bin/ of something else
        {"lone/bin", nullptr, false},
        {"share-only/ui", "share-only/share/tarnholmp", false}, // not a bin/
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const fs::path program = root / c.program;
        fs::create_directories(program);
        if (c.makeAlso)
            fs::create_directories(root / c.makeAlso);
        EXPECT_EQ(isInstalledProgram(program), c.installed);
        const AppFolders f = appFolders(program, config, documents);
        EXPECT_EQ(f.settings, c.installed ? config : program);
        EXPECT_EQ(f.dialogs, c.installed ? documents : program);
    }
    fs::remove_all(root);
}
