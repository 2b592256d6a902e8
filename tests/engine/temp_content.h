// A content directory of its own for one test: scene layouts, animation sets and sounds
// written by the test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace enginetest {

// Gives one test a fresh directory under the system temp path, created by the constructor and
// deleted with its contents by the destructor. The scene, animation and sound helpers only choose
// a subfolder and an extension and then pass through write. Copying is deleted because the first
// of two owners to go would delete the files the other still uses.
class TempContent {
public:
    TempContent() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            info ? std::string(info->test_suite_name()) + "." + info->name() : "content";
        // The process id keeps test processes running side by side apart, and the counter
        // separates two instances within one process.
        root_ = std::filesystem::temp_directory_path() /
                ("quorvi-engine-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
                 "-" + name);
        std::filesystem::create_directories(root_);
    }
    ~TempContent() {
        // With an error_code a failed removal does not throw, which would end the program from a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    const std::filesystem::path& root() const { return root_; }

    void write(const std::string& relative, const std::string& text) const {
        auto path = root_ / relative;
        // An ofstream does not create missing folders. Binary mode keeps the WAV bytes unchanged.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void scene(const std::string& name, const std::string& json) const {
        write("scenes/" + name + ".json", json);
    }
    void animation(const std::string& name, const std::string& json) const {
        write("animations/" + name + ".json", json);
    }
    // A silent 16-bit mono WAV file of the given length.
    void wav(const std::string& name, double seconds, int rate = 8000) const {
        // The cast drops a fraction of a sample: 0.5 s at 8000 gives 4000 samples and 8000 data
        // bytes.
        std::uint32_t samples = static_cast<std::uint32_t>(seconds * rate);
        std::uint32_t dataSize = samples * 2;
        std::string out;
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        auto u16 = [&](std::uint16_t v) {
            out.push_back(static_cast<char>(v & 0xFF));
            out.push_back(static_cast<char>(v >> 8));
        };
        out += "RIFF";
        // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8, plus the
        // samples.
        u32(36 + dataSize);
        out += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(static_cast<std::uint32_t>(rate));
        u32(static_cast<std::uint32_t>(rate) * 2);
        u16(2);
        u16(16);
        out += "data";
        u32(dataSize);
        out.append(dataSize, '\0');
        write("audio/" + name + ".wav", out);
    }

private:
    std::filesystem::path root_;
};

}  // namespace enginetest
