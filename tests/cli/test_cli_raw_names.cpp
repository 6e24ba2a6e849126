// File names that are not UTF-8 reach the file system byte for byte. Qt's own argument list
// cannot carry them, so these runs pass argv directly.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs tarnholm-cli in dir with the given raw arguments; returns its exit status.
int runRaw(const fs::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), TARNHOLM_CLI);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    fs::current_path(previous);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(CliRawNames, ALatin1NameIsSavedReadAndEditedUnderExactlyThatName) {
    const fs::path dir = fs::temp_directory_path() / ("tarnholm-raw-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string latin1 = "lat\xe9.dat";
    const std::string other = "\xe9t\xe9.dat";

    EXPECT_EQ(runRaw(dir, {"new", latin1}), 0);
    EXPECT_TRUE(fs::is_regular_file(dir / latin1));
    EXPECT_EQ(runRaw(dir, {"check", latin1}), 0);
    EXPECT_EQ(runRaw(dir, {"edit", latin1, "--set", "edtCodeA=1234560", "-o", other}), 0);
    EXPECT_TRUE(fs::is_regular_file(dir / other));
    EXPECT_EQ(
        runRaw(dir, {"edit", latin1, "--set", "edtCodeA=1234568", "--output=" + other, "--yes"}),
        0);
    EXPECT_TRUE(fs::is_regular_file(dir / (other + ".bak")));
    // No second file under a decoded or replaced name.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 3);
    fs::remove_all(dir);
}
