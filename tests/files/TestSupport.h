#pragma once
// Small fixtures shared by the file tests: a valid image, its file text, a scratch folder.

#include "codeplug/CodeplugImage.h"

#include <filesystem>
#include <string>

namespace tarnholm::test {

// The default codeplug with our own stamp: passes every acceptance rule.
CodeplugImage validImage();

// The S-record text of image exactly as it is (no writer steps).
std::string textOf(const CodeplugImage& image);

// The text with S1 record k (0..127) replaced by the given 42 characters.
std::string withRecord(std::string text, int k, const std::string& record);

// Offset of S1 record k in a text made by textOf.
std::size_t recordOffset(int k);

std::string readAll(const std::filesystem::path& path);
void writeAll(const std::filesystem::path& path, const std::string& text);

// A fresh folder, removed at destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace tarnholm::test
