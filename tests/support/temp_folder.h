// A host folder for one test, removed with everything in it when the test ends.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// Owns its folder, so it cannot be copied: a second owner would remove the folder while the first
// still used it.
class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zv-test-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern then holds the real name. If it fails,
        // path_ stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        // The error code form keeps a failed removal from throwing out of the destructor, which
        // would end the program.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string Path(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes a file (creating its folders) and returns its host path.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        std::string full = Path(relative);
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path(), ec);
        // If the file cannot be opened, nothing is written and the path is returned all the same.
        if (FILE* f = std::fopen(full.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return full;
    }
    std::string MakeFolder(const std::string& relative) const {
        std::error_code ec;
        std::filesystem::create_directories(Path(relative), ec);
        return Path(relative);
    }

private:
    std::string path_;
};
