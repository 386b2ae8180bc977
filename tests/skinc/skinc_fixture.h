#pragma once
// Runs the skinc program in a fresh folder of its own and reads what it answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <sys/wait.h>

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

class Skinc : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        root = fs::temp_directory_path() / ("skinc-test-" + std::to_string(random()) + std::to_string(random()));
        dir = root / "work";
        ASSERT_TRUE(fs::create_directories(dir));
    }
    void TearDown() override { fs::remove_all(root); }

    // The program's exit status (a shell reports a signal as 128 and more), with what it printed
    // kept outside the work folder.
    ToolRun run(const std::string& args) {
        const fs::path out = root / "stdout.txt";
        const fs::path err = root / "stderr.txt";
        const std::string command = std::string(SKINC_PATH) + " " + args + " >" + out.string() + " 2>" + err.string();
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_file(out), read_file(err)};
    }
    // Compiles the test skin into the folder; its bytes.
    std::string compile_test_skin(const fs::path& out) {
        const ToolRun r = run("compile " + std::string(TEST_SKIN_SOURCE) + "/default.yaml " + out.string());
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file(out);
    }
    fs::path root;
    fs::path dir;  // the work folder
};
