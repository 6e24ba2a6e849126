#pragma once
// Firmware patches for the pager's data area, chosen by the firmware version the pager reports.
//
// The minimal patch (firmware 10101 to 10203) is four known bytes and always built in. The three
// 320-byte images (10204, 10205, 10206 and later) are pager firmware delivered with the program as
// files, "patch-10204.hex" and so on, in a "patches" folder beside the program or in the user's
// data folder ($XDG_DATA_HOME or ~/.local/share, then "TarnholmP/patches") or, for an installed
// program, in PREFIX/share/tarnholmp/patches. Each file holds the
// image as 640 hexadecimal digits (white space between byte pairs is allowed) and is checked
// when read: its length, its first eight bytes, the 0x60 filler, its trailer (patch version and
// data checksum) and the checksum over its bytes. The program carries stand-in images of the same
// layout for the tests and the simulator; they are used only when asked for (--test-patches, or
// TARNHOLMP_TEST_PATCHES=1 in the environment).
//
// The patches of a run live in one store, set up once at start-up and read-only afterwards, so any
// thread may read it.

#include "codeplug/CodeplugImage.h"
#include "codeplug/Prompter.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnholm {

struct Patch {
    std::array<u8, 7> fatEntry; // image bytes 517..523
    std::vector<u8> bytes;      // written from image offset 1536 on
    int version = 0;            // PatchVersion: the byte before the data checksum
};

// The environment variable that asks every program for the stand-in images.
inline constexpr const char* kTestPatchesVariable = "TARNHOLMP_TEST_PATCHES";

// The file a 320-byte image is read from ("patch-10205.hex"), by the firmware version that needs
// it; empty for a version that needs no image file (the minimal patch, or no patch at all).
std::string patchFileName(int firmwareVersion);

struct PatchImageText {
    std::optional<std::vector<u8>> bytes; // the checked image
    std::string error;                    // why it was refused
};
// Decodes and checks the text of the image file for firmwareVersion (10204 and later).
PatchImageText parsePatchImage(const std::string& text, int firmwareVersion);

class PatchStore {
public:
    // Only the minimal patch: every image is missing.
    PatchStore();
    // The built-in stand-in images, for the tests and the simulator.
    static PatchStore withStandIns();
    // Each image from the first of folders that holds its file; a file that fails its checks
    // counts as missing and the reason is kept.
    static PatchStore fromFolders(std::vector<std::filesystem::path> folders);

    // The patch for a firmware version; nullptr below 10101 (no patch exists) and when the image
    // the version needs is missing.
    const Patch* patchFor(int firmwareVersion) const;

    bool standIns() const { return m_standIns; }
    // Where the image files are looked for, the first being where a missing one is to go.
    const std::vector<std::filesystem::path>& folders() const { return m_folders; }

    // The box that stops Program Pager when the image this firmware needs is missing; nullopt
    // when the version's patch is here (or the version has no patch at all).
    std::optional<MessageBox> missingPatchBox(int firmwareVersion) const;

private:
    std::array<std::optional<Patch>, 3> m_images; // for 10204, 10205, 10206 and later
    std::array<std::string, 3> m_problems;        // why a file that exists was refused
    std::vector<std::filesystem::path> m_folders;
    bool m_standIns = false;
};

// The folders the image files are looked for in: "patches" beside the program, then the user's,
// then for a program installed in PREFIX/bin the system folder PREFIX/share/tarnholmp/patches.
std::vector<std::filesystem::path> defaultPatchFolders(const std::filesystem::path& programFolder);
// The folder of the running program (empty when it cannot be found).
std::filesystem::path runningProgramFolder();
// True when the environment asks for the stand-in images.
bool testPatchesRequested();

// The store a program starts with: the stand-ins when asked for (the option or the environment),
// else the image files from the default folders.
PatchStore startupPatchStore(bool testPatchesOption, const std::filesystem::path& programFolder);

// Sets the process's store; called once by main() before any other thread starts (tests may call
// it again between tests). Without a call, the first use sets up startupPatchStore(false, the
// running program's folder).
void configurePatches(PatchStore store);
const PatchStore& patchStore();

// The patch for a firmware version from the process's store (see PatchStore::patchFor).
const Patch* patchForFirmware(int firmwareVersion);

// The box that stops Program Pager when the process's store lacks the image this firmware needs.
std::optional<MessageBox> missingPatchBox(int firmwareVersion);

// Installs the patch for firmwareVersion into the image's data area. Returns false and leaves the
// image alone when the version has no patch or its image is missing.
bool installPatch(CodeplugImage& image, int firmwareVersion);

// Decodes one of the stored hex texts ("0".."9", "A".."F", high nibble first).
std::vector<u8> decodePatchHex(const char* text);

} // namespace tarnholm
