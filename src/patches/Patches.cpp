/*
 * Selects, checks and installs the firmware patch a pager needs into a codeplug image. fromFolders
 * reads each candidate file through readSmallFile and validates it with parsePatchImage against
 * the layout in kImages, and the results are kept in a PatchStore. One process-wide store sits in
 * a deque behind an atomic pointer: configurePatches replaces it, and patchStore builds the
 * default store on first use. installPatch, patchForFirmware and missingPatchBox all go through
 * that current store.
 */
#include "Patches.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnholm {

namespace fs = std::filesystem;

namespace {

#include "StandInImages.inc"

constexpr std::array<u8, 7> kMinimalFat = {0x06, 0x00, 0x00, 0x04, 0x08, 0x3C, 0xB1};
constexpr std::array<u8, 7> kImageFat = {0x06, 0x00, 0x01, 0x40, 0x07, 0x00, 0xB1};
constexpr std::size_t kImageLength = 320;
// The filler ends at byte 316. Bytes 317 to 319 are the trailer, and its last two bytes are also
// the checksum that parsePatchImage compares with invertedSum16 of bytes 0 to 317.
constexpr std::size_t kLastFiller = 316;
// Every image file must start with these eight bytes, whatever its firmware version.
constexpr std::array<u8, 8> kImageHead = {0xC9, 0x0B, 0xD0, 0x07, 0x97, 0x06, 0x1C, 0xF7};
// A patch file is 640 digits and some line ends; anything much larger is not one.
constexpr std::size_t kMaxPatchFileSize = 64 * 1024;

// What each image must look like.
struct ImageLayout {
    int firmware;
    std::size_t dataBytes; // the filler runs from here up to byte 316
    std::array<u8, 3> trailer;
    const char* standIn;
};
// The order matches imageIndex: entry 0 is 10204, entry 1 is 10205 and entry 2 is 10206.
// trailer[0] becomes Patch::version, and standIn is upper-case hex text that decodePatchHex reads.
const ImageLayout kImages[3] = {
    {10204, 38, {0x03, 0x85, 0xF0}, kImage10204},
    {10205, 91, {0x04, 0x84, 0xB5}, kImage10205},
    {10206, 151, {0x04, 0x8A, 0x31}, kImage10206},
};

// The image a firmware version needs: -1 for none (the minimal patch or no patch).
int imageIndex(int fw) {
    if (fw < 10204)
        return -1;
    if (fw == 10204)
        return 0;
    if (fw == 10205)
        return 1;
    // Every version above 10205 shares the last image, so 10300 also gives 2.
    return 2;
}

const Patch& minimalPatch() {
    // Built on the first call. Its four data bytes are all it writes from offset 1536, and its
    // version is 2.
    static const Patch minimal{kMinimalFat, {0x60, 0x02, 0xFF, 0x9D}, 2};
    return minimal;
}

// The output is upper-case and space-separated: {0xC9, 0x0B} gives "C9 0B". buf holds a space, two
// digits and the terminator.
std::string hexBytes(const u8* bytes, std::size_t n) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
    return out;
}

// The text of a regular file of at most kMaxPatchFileSize bytes; a pipe or device is never
// opened for long (no waiting for a writer).
std::optional<std::string> readSmallFile(const fs::path& path, std::string& error, bool& exists) {
    exists = false;
    struct stat st {};
    // A stat that fails for any reason, not only absence, leaves exists false, so fromFolders
    // moves to the next folder without recording a problem.
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    exists = true;
    // O_NONBLOCK lets the open of a FIFO that has no writer return at once. The fstat below then
    // refuses anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
    } else if (std::size_t(st.st_size) > kMaxPatchFileSize) {
        error = "it is far too large for a patch image";
    } else {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // A read interrupted by a signal is retried rather than treated as a failure.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = std::strerror(errno);
                break;
            }
            if (n == 0)
                break;
            text.append(buf, std::size_t(n));
            // The size is checked again while reading, because the file may have grown since
            // fstat.
            if (text.size() > kMaxPatchFileSize) {
                error = "it is far too large for a patch image";
                break;
            }
        }
    }
    ::close(fd);
    // Any error gives nullopt, even after some text was read. exists stays true, so the caller
    // reports the reason held in error.
    if (!error.empty())
        return std::nullopt;
    return text;
}

fs::path userDataFolder() {
    // XDG_DATA_HOME counts only when it is an absolute path. Otherwise HOME is used, and with
    // neither the path is empty, which defaultPatchFolders skips.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return fs::path(xdg) / "TarnholmP";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "TarnholmP";
    return {};
}

} // namespace

std::vector<u8> decodePatchHex(const char* text) {
    std::vector<u8> out;
    const std::size_t len = std::strlen(text);
    // Only '0'..'9' and 'A'..'F' decode correctly. A trailing odd digit is dropped, because each
    // pair needs i + 1 < len.
    auto nibble = [](char c) { return c < 'A' ? c - '0' : c - 'A' + 10; };
    for (std::size_t i = 0; i + 1 < len; i += 2)
        out.push_back(static_cast<u8>((nibble(text[i]) << 4) | nibble(text[i + 1])));
    return out;
}

std::string patchFileName(int fw) {
    const int index = imageIndex(fw);
    if (index < 0)
        return {};
    // The name comes from the table entry, not from fw: 10300 maps to index 2 and gives
    // "patch-10206.hex".
    return "patch-" + std::to_string(kImages[index].firmware) + ".hex";
}

PatchImageText parsePatchImage(const std::string& text, int fw) {
    PatchImageText out;
    const int index = imageIndex(fw);
    if (index < 0) {
        out.error = "this firmware version takes no patch image";
        return out;
    }
    const ImageLayout& layout = kImages[index];
    std::vector<u8> bytes;
    int high = -1;
    // White space may appear only between byte pairs. Digits of either case are accepted, high
    // nibble first.
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (high >= 0) {
                out.error = "a byte is split by white space";
                return out;
            }
            continue;
        }
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        if (v < 0) {
            out.error = "it holds a character that is not a hexadecimal digit";
            return out;
        }
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<u8>(high << 4 | v));
            high = -1;
        }
        // Reading stops at 321 bytes instead of running on to the end of a long text. The length
        // test below then refuses it.
        if (bytes.size() > kImageLength)
            break;
    }
    if (high >= 0 || bytes.size() != kImageLength) {
        out.error = "it does not hold exactly 320 bytes (640 hexadecimal digits)";
        return out;
    }
    if (!std::equal(kImageHead.begin(), kImageHead.end(), bytes.begin())) {
        out.error = "it does not begin with " + hexBytes(kImageHead.data(), kImageHead.size());
        return out;
    }
    // For 10204 this requires bytes 38 through 316 to be 0x60.
    for (std::size_t i = layout.dataBytes; i <= kLastFiller; ++i) {
        if (bytes[i] != 0x60) {
            out.error = "byte " + std::to_string(i) + " is not the 0x60 filler";
            return out;
        }
    }
    if (!std::equal(layout.trailer.begin(), layout.trailer.end(),
                    bytes.begin() + kLastFiller + 1)) {
        out.error = "it ends in " + hexBytes(bytes.data() + kLastFiller + 1, 3) + ", not " +
                    hexBytes(layout.trailer.data(), 3);
        return out;
    }
    // The last two bytes, high byte first, must equal invertedSum16 over the 318 bytes before
    // them. These are the same two bytes the trailer test above already compared.
    if (invertedSum16(bytes.data(), int(kImageLength) - 2) !=
        (bytes[kImageLength - 2] << 8 | bytes[kImageLength - 1])) {
        out.error = "its bytes do not add up to its checksum";
        return out;
    }
    out.bytes = std::move(bytes);
    return out;
}

PatchStore::PatchStore() = default;

PatchStore PatchStore::withStandIns() {
    PatchStore store;
    store.m_standIns = true;
    // Every image is decoded from the text compiled into the program, without the checks that
    // parsePatchImage makes. m_folders stays empty.
    for (std::size_t i = 0; i < 3; ++i)
        store.m_images[i] =
            Patch{kImageFat, decodePatchHex(kImages[i].standIn), kImages[i].trailer[0]};
    return store;
}

PatchStore PatchStore::fromFolders(std::vector<fs::path> folders) {
    PatchStore store;
    store.m_folders = std::move(folders);
    // For each image the folders are tried in order. An empty folder path or a missing file is
    // skipped, and the first copy that passes ends the search and clears any reason kept from an
    // earlier folder.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string name = patchFileName(kImages[i].firmware);
        for (const fs::path& folder : store.m_folders) {
            if (folder.empty())
                continue;
            const fs::path file = folder / name;
            std::string error;
            bool exists = false;
            const std::optional<std::string> text = readSmallFile(file, error, exists);
            if (!exists)
                continue;
            if (text) {
                PatchImageText image = parsePatchImage(*text, kImages[i].firmware);
                if (image.bytes) {
                    store.m_images[i] =
                        Patch{kImageFat, std::move(*image.bytes), kImages[i].trailer[0]};
                    store.m_problems[i].clear();
                    break;
                }
                // On a parse failure, error takes the parser's reason. On a read failure,
                // readSmallFile has already set it.
                error = image.error;
            }
            // Keep looking: a good copy in a later folder is taken, else this reason is told.
            if (store.m_problems[i].empty())
                store.m_problems[i] = "\"" + file.string() + "\" was refused: " + error + ".";
        }
    }
    return store;
}

const Patch* PatchStore::patchFor(int fw) const {
    // Versions below 10101 get no patch. Versions 10101 to 10203 get the minimal patch even when
    // no file was found. Later versions get their image, or nullptr when it is missing.
    if (fw < 10101)
        return nullptr;
    const int index = imageIndex(fw);
    if (index < 0)
        return &minimalPatch();
    return m_images[std::size_t(index)] ? &*m_images[std::size_t(index)] : nullptr;
}

std::optional<MessageBox> PatchStore::missingPatchBox(int fw) const {
    const int index = imageIndex(fw);
    // No box is returned for versions that take no image file, including those below 10101, or
    // when the image is loaded.
    if (index < 0 || m_images[std::size_t(index)])
        return std::nullopt;
    const std::string name = patchFileName(fw);
    const std::string& problem = m_problems[std::size_t(index)];
    std::string text = "The firmware patch this pager needs (firmware version " +
                       std::to_string(fw) + ") is missing: the file \"" + name + "\".\n";
    if (!problem.empty())
        text += "The file " + problem + "\n";
    std::string where;
    for (const fs::path& folder : m_folders) {
        if (folder.empty())
            continue;
        where += where.empty() ? "\"" : " or \"";
        where += folder.string() + "\"";
    }
    // This happens when no folder is listed, for example when runningProgramFolder failed and no
    // user data folder exists.
    if (where.empty())
        where = "a folder named \"patches\" beside the program";
    text += "Put it into " + where + " and program again.\nNothing has been written to the pager.";
    return MessageBox::error(text);
}

std::vector<fs::path> defaultPatchFolders(const fs::path& programFolder) {
    std::vector<fs::path> folders;
    // For "/usr/bin", with HOME set and no XDG_DATA_HOME, the list is "/usr/bin/patches", then the
    // patches folder under ~/.local/share, then "/usr/share/tarnholmp/patches".
    if (!programFolder.empty())
        folders.push_back(programFolder / "patches");
    if (const fs::path user = userDataFolder(); !user.empty())
        folders.push_back(user / "patches");
    // An installed program (PREFIX/bin) also looks in the package's folder, PREFIX/share.
    if (programFolder.filename() == "bin")
        folders.push_back(programFolder.parent_path() / "share" / "tarnholmp" / "patches");
    return folders;
}

fs::path runningProgramFolder() {
    std::error_code ec;
    // When /proc/self/exe cannot be read, the empty path makes defaultPatchFolders leave out both
    // the program's folder and the PREFIX/share folder.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

bool testPatchesRequested() {
    const char* value = std::getenv(kTestPatchesVariable);
    // Only the exact value "1" counts; "yes" or "true" do not.
    return value && std::strcmp(value, "1") == 0;
}

PatchStore startupPatchStore(bool testPatchesOption, const fs::path& programFolder) {
    if (testPatchesOption || testPatchesRequested())
        return PatchStore::withStandIns();
    return PatchStore::fromFolders(defaultPatchFolders(programFolder));
}

namespace {

// Every store ever configured stays alive, so a reference handed out stays valid.
std::mutex g_storesMutex;
// A deque keeps each element's address across push_back, so references from earlier calls to
// patchStore remain valid after a later configurePatches.
std::deque<PatchStore> g_stores;
// Loaded without the lock on the fast path. Release and acquire ordering makes the store's
// contents visible together with the pointer.
std::atomic<const PatchStore*> g_current{nullptr};

} // namespace

void configurePatches(PatchStore store) {
    const std::lock_guard<std::mutex> lock(g_storesMutex);
    g_stores.push_back(std::move(store));
    g_current.store(&g_stores.back(), std::memory_order_release);
}

const PatchStore& patchStore() {
    if (const PatchStore* store = g_current.load(std::memory_order_acquire))
        return *store;
    // The pointer is checked again under the lock, so a thread that lost the race returns the
    // store the first thread built instead of building a second one.
    const std::lock_guard<std::mutex> lock(g_storesMutex);
    if (const PatchStore* store = g_current.load(std::memory_order_acquire))
        return *store;
    g_stores.push_back(startupPatchStore(false, runningProgramFolder()));
    g_current.store(&g_stores.back(), std::memory_order_release);
    return g_stores.back();
}

const Patch* patchForFirmware(int fw) {
    return patchStore().patchFor(fw);
}

std::optional<MessageBox> missingPatchBox(int fw) {
    return patchStore().missingPatchBox(fw);
}

bool installPatch(CodeplugImage& image, int firmwareVersion) {
    const Patch* patch = patchForFirmware(firmwareVersion);
    if (!patch)
        return false;
    // The whole area from 1280 to the end becomes 0x60 first, so any byte the patch does not cover
    // holds the filler. The minimal patch, for example, leaves 1540 onward as 0x60.
    for (int i = 1280; i < kImageSize; ++i)
        image.setByte(i, 0x60);
    for (int i = 0; i < 7; ++i)
        image.setByte(off::FatEntry + i, patch->fatEntry[std::size_t(i)]);
    for (std::size_t i = 0; i < patch->bytes.size(); ++i)
        image.setByte(1536 + int(i), patch->bytes[i]);
    return true;
}

} // namespace tarnholm
