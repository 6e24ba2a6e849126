/*
 * Builds fixtures for the file tests: an image that passes acceptance, its S-record text, helpers
 * that splice single records at fixed offsets, whole-file reading and writing, and a temporary
 * folder removed on destruction.
 */
#include "TestSupport.h"

#include "codeplug/DefaultCodeplug.h"
#include "files/SRecord.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarnholm::test {

CodeplugImage validImage() {
    CodeplugImage image = defaultCodeplug();
    image.setCodeplugStamp("010209");
    return image;
}

std::string textOf(const CodeplugImage& image) {
    return formatSRecords(image);
}

std::size_t recordOffset(int k) {
    // Records have a fixed length and each is followed by two characters, so record k starts past
    // the header, its two characters and k full record strides.
    return std::string(kHeaderRecord).size() + 2 + std::size_t(k) * (kRecordLength + 2);
}

std::string withRecord(std::string text, int k, const std::string& record) {
    text.replace(recordOffset(k), kRecordLength, record);
    return text;
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

ScratchDir::ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnholm-files-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so the buffer passed must be the writable string
    // itself.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Owner permissions are restored first so that a test which locked the folder does not stop
    // removal; the error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

} // namespace tarnholm::test
