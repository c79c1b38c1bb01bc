#pragma once
// Whole files in and out, for tests that put files in a temporary folder and read back what
// the code under test left there (the platform tests here and under Wine).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvanta::testing_files {

inline std::filesystem::path put_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

inline std::string file_content(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace orvanta::testing_files
