// Measures how long a program takes from its spawn to its first frame: the first damage (X DAMAGE
// extension) on its window that the program drew itself (bench/frame_watcher.h), interleaved run
// by run with one or more reference programs, and prints every median and the program's ratio to
// each reference. Once it has drawn, each program is asked to close its window and the next run
// waits until it has ended.
//
//   cold_start_bench RUNS [--class CLASS] [--before COMMAND] REFERENCE... -- PROGRAM [ARGS...]
//
// --class: the program's window is its top-level window of that class (without: its first
// mapped one). --before: a shell command run before each start of the program, untimed (a fresh
// copy of the device, for one). Each run starts every reference in turn, then the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/frame_watcher.h"

namespace {

std::string name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: %s RUNS [--class CLASS] [--before COMMAND] REFERENCE... -- PROGRAM [ARGS...]\n";
    if (argc < 2) {
        std::fprintf(stderr, usage, argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Start program;
    int next = 2;
    for (; next + 1 < argc && argv[next][0] == '-' && argv[next][1] == '-' && argv[next][2] != 0; next += 2) {
        if (std::strcmp(argv[next], "--class") == 0) {
            program.window_class = argv[next + 1];
        } else if (std::strcmp(argv[next], "--before") == 0) {
            program.before = argv[next + 1];
        } else {
            break;
        }
    }
    std::vector<Start> references;
    for (; next < argc && std::strcmp(argv[next], "--") != 0; ++next) {
        references.push_back({{argv[next]}, {}, {}});
    }
    if (references.empty() || next + 1 >= argc) {
        std::fprintf(stderr, usage, argv[0]);
        return 2;
    }
    program.command.assign(argv + next + 1, argv + argc);
    if (runs < 1) {
        std::fprintf(stderr, "RUNS must be at least 1\n");
        return 2;
    }
    const std::unique_ptr<FrameWatcher> opened = open_frame_watcher();
    if (!opened)
        return 2;
    FrameWatcher& watcher = *opened;
    // One start of each first, not counted: it brings the files into the cache.
    for (const Start& reference : references) {
        if (!watcher.start_to_frame(reference)) {
            return 1;
        }
    }
    if (!watcher.start_to_frame(program)) {
        return 1;
    }
    std::vector<std::vector<double>> reference_ms(references.size());
    std::vector<double> program_ms;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t r = 0; r < references.size(); ++r) {
            const auto ms = watcher.start_to_frame(references[r]);
            if (!ms) {
                return 1;
            }
            reference_ms[r].push_back(*ms);
        }
        const auto ms = watcher.start_to_frame(program);
        if (!ms) {
            return 1;
        }
        program_ms.push_back(*ms);
    }
    const double ours = median(program_ms);
    const std::string our_name = name_of(program.command[0]);
    std::printf("cold start, spawn to first frame (first own damage), %d interleaved runs each (medians)\n", runs);
    for (std::size_t r = 0; r < references.size(); ++r) {
        std::printf("  %-14s %8.2f ms\n", name_of(references[r].command[0]).c_str(), median(reference_ms[r]));
    }
    std::printf("  %-14s %8.2f ms\n", our_name.c_str(), ours);
    for (std::size_t r = 0; r < references.size(); ++r) {
        const std::string ref_name = name_of(references[r].command[0]);
        std::printf("%s / %s = %.2f (under 1 means %s shows its frame sooner)\n", our_name.c_str(), ref_name.c_str(),
                    ours / median(reference_ms[r]), our_name.c_str());
    }
    return 0;
}
