// The stores under concurrency and sudden death, with real processes: the registry through
// devicectl, the whole-file writer through store_writer. Each test is bounded to a few seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/archive.h"
#include "platform/registry.h"
#include "tests/support/temp_device.h"
#include "tests/tools/whole_record.h"

extern char** environ;

namespace {

const std::string ORVANE = "HKEY_CURRENT_USER\\Software\\Orvane";

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A process started with its output in files (none: discarded).
pid_t spawn(const std::vector<std::string>& arguments, const std::string& out = "/dev/null",
            const std::string& err = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit code, or 128 + the signal that ended it.
int wait_for(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run(const std::vector<std::string>& arguments, std::string* out = nullptr) {
    char name[] = "/tmp/orvane-out-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    const int code = wait_for(spawn(arguments, name));
    if (out)
        *out = slurp(name);
    unlink(name);
    return code;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The database as SQLite finds it: "ok" when it is whole.
std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                return 0;
            },
            &answer, nullptr);
    }
    sqlite3_close(db);
    return answer;
}

// "name -> data" of the values that devicectl lists under a key.
std::map<std::string, std::string> listed_values(const std::string& key) {
    std::string out;
    EXPECT_EQ(run({ORV_DEVICECTL, "reg", "list", key}, &out), 0);
    std::map<std::string, std::string> values;
    for (const std::string& line : lines_of(out)) {
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        if (second != std::string::npos)
            values[line.substr(0, first)] = line.substr(second + 1);
    }
    return values;
}

// 20 processes set values while another process holds the database's write lock for longer
// than a registry call waits: each one either writes its value or fails with "registry busy",
// within the wait, and every value reported written is there.
TEST(Stores, WritersUnderALongLockSucceedOrReportBusy) {
    TempDevice device;
    ASSERT_EQ(run({ORV_DEVICECTL, "reg", "set", ORVANE, "Log", "dword", "0"}), 0);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(registry_file().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto begin = std::chrono::steady_clock::now();
    struct Writer {
        pid_t pid;
        std::string err;
        std::chrono::steady_clock::time_point started;
    };
    std::vector<Writer> writers;
    for (int i = 0; i < 20; ++i) {
        // Spread over 3.5 s while the lock is held for 3 s: the first ones outwait the 2 s wait.
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(175 * i));
        if (i == 18)
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        const std::string err = device.root() + "/Temp/err" + std::to_string(i);
        writers.push_back({spawn({ORV_DEVICECTL, "reg", "set", ORVANE + "\\Busy", "V" + std::to_string(i), "dword",
                                  std::to_string(i + 100)},
                                 "/dev/null", err),
                           err, std::chrono::steady_clock::now()});
        if (i == 17)
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(3000));
    }
    sqlite3_close(holder);
    std::set<std::string> written;
    int busy = 0;
    for (std::size_t i = 0; i < writers.size(); ++i) {
        const int code = wait_for(writers[i].pid);
        const auto took = std::chrono::steady_clock::now() - writers[i].started;
        EXPECT_LT(took, std::chrono::seconds(10)) << i;  // one bounded wait, not a retry loop
        const std::string err = slurp(writers[i].err);
        if (code == 0) {
            written.insert("V" + std::to_string(i));
        } else {
            ++busy;
            EXPECT_EQ(code, 1) << i;
            EXPECT_NE(err.find("registry busy"), std::string::npos) << err;
        }
    }
    EXPECT_GT(busy, 0);
    EXPECT_GE(written.size(), 2u);  // those started after the lock went
    const std::map<std::string, std::string> values = listed_values(ORVANE + "\\Busy");
    for (const std::string& name : written)
        EXPECT_EQ(values.count(name), 1u) << name;
    EXPECT_EQ(integrity(registry_file()), "ok");
}

// A listing or a read taken while another process keeps changing the sizes of the values shows
// every value, each one whole.
TEST(Stores, ListingUnderAWriterChangingSizesIsWhole) {
    TempDevice device;
    const std::string key = ORVANE + "\\Sizes";
    const std::string short_text(1, 'x');
    const std::string long_text(3000, 'x');
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(run({ORV_DEVICECTL, "reg", "set", key, "V" + std::to_string(i), "sz", short_text}), 0);
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        HKEY handle = 0;
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Orvane\\Sizes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                        nullptr);
        for (int round = 0; !stop; ++round) {
            const std::u16string text(round % 2 ? 1 : 3000, u'x');
            const std::u16string name = u"V" + std::u16string(1, static_cast<char16_t>(u'0' + round % 8));
            RegSetValueExW(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * 2));
        }
        RegCloseKey(handle);
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int listings = 0;
    while (std::chrono::steady_clock::now() < end) {
        const std::map<std::string, std::string> values = listed_values(key);
        ASSERT_EQ(values.size(), 8u);
        for (const auto& [name, data] : values)
            EXPECT_TRUE(data == short_text || data == long_text) << name << " " << data.size();
        std::string got;
        ASSERT_EQ(run({ORV_DEVICECTL, "reg", "get", key, "V" + std::to_string(listings % 8)}, &got), 0);
        EXPECT_TRUE(got == short_text + "\n" || got == long_text + "\n") << got.size();
        ++listings;
    }
    stop = true;
    writer.join();
    EXPECT_GT(listings, 5);
}

// Writes that devicectl reported done are in the database file itself once it ends: the WAL
// beside it may be lost without losing them.
TEST(Stores, WritesOutliveTheLossOfTheWal) {
    TempDevice device;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(
            run({ORV_DEVICECTL, "reg", "set", ORVANE + "\\Wal", "V" + std::to_string(i), "dword", std::to_string(i)}),
            0);
    std::filesystem::remove(registry_file() + "-wal");
    std::filesystem::remove(registry_file() + "-shm");
    EXPECT_EQ(integrity(registry_file()), "ok");
    EXPECT_EQ(listed_values(ORVANE + "\\Wal").size(), 20u);
}

std::mt19937& random_source() {
    static std::mt19937 source(std::random_device{}());
    return source;
}

// Starts a process, kills it with SIGKILL after a random moment within max_us, and answers
// whether it ended on its own with success first.
bool killed_at_random(const std::vector<std::string>& arguments, long max_us) {
    const pid_t pid = spawn(arguments);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<long>(0, max_us)(random_source())));
    kill(pid, SIGKILL);
    return wait_for(pid) == 0;
}

// devicectl reg set killed at random moments, 100 times: the database stays whole and every
// value whose write was reported done is there afterwards.
TEST(Stores, RegistrySetKilledAtRandomKeepsWhatItReported) {
    TempDevice device;
    ASSERT_EQ(run({ORV_DEVICECTL, "reg", "set", ORVANE, "Log", "dword", "0"}), 0);
    const std::string key = ORVANE + "\\Kill";
    // Killed within one and a half times of what a whole run takes here, so that some runs end
    // first and most are cut somewhere inside.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run({ORV_DEVICECTL, "reg", "set", key, "V0", "dword", "0"}), 0);
    const long window =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count() * 3 / 2;
    std::vector<int> reported = {0};
    for (int i = 1; i <= 100; ++i) {
        if (killed_at_random({ORV_DEVICECTL, "reg", "set", key, "V" + std::to_string(i), "dword", std::to_string(i)},
                             window))
            reported.push_back(i);
        if (i % 10 == 9) {
            ASSERT_EQ(integrity(registry_file()), "ok") << i;
        }
    }
    EXPECT_EQ(integrity(registry_file()), "ok");
    const std::map<std::string, std::string> values = listed_values(key);
    for (const int i : reported) {
        const auto found = values.find("V" + std::to_string(i));
        EXPECT_EQ(found == values.end() ? "missing" : found->second, std::to_string(i));
    }
    EXPECT_GT(reported.size(), 1u);
    EXPECT_LT(reported.size(), 101u);
}

std::vector<unsigned char> bytes_of(const std::string& path) {
    const std::string text = slurp(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

// The versions that store_writer reported written.
std::vector<std::uint32_t> reported_versions(const std::string& done_path) {
    std::vector<std::uint32_t> versions;
    for (const std::string& line : lines_of(slurp(done_path)))
        versions.push_back(static_cast<std::uint32_t>(std::stoul(line)));
    return versions;
}

// The whole-file writer killed at random moments, 100 times: the file is always one whole
// version, never older than the last one reported written, and nothing is left beside it.
TEST(Stores, WholeFileWriterKilledAtRandomLeavesOneWholeVersion) {
    TempDevice device;
    const std::string target = device.root() + "/Temp/pages.db";
    std::uint32_t last_reported = 0;
    for (int i = 0; i < 100; ++i) {
        std::filesystem::remove(target + ".done");
        killed_at_random({ORV_STORE_WRITER, "\\Temp\\pages.db", "A", "5"}, 30000);
        const std::vector<std::uint32_t> versions = reported_versions(target + ".done");
        if (!versions.empty())
            last_reported = versions.back();
        if (!std::filesystem::exists(target)) {
            ASSERT_EQ(last_reported, 0u) << i;
            continue;
        }
        const auto record = check_whole_record(bytes_of(target));
        ASSERT_TRUE(record) << i;
        EXPECT_EQ(record->tag, 'A');
        // Each run numbers from 1 again: the file holds this run's latest write or a later one.
        if (!versions.empty()) {
            EXPECT_GE(record->version, versions.back()) << i;
        }
    }
    // One more writer cleans up what the killed ones left.
    ASSERT_EQ(run({ORV_STORE_WRITER, "\\Temp\\pages.db", "A", "0"}), 0);
    ASSERT_TRUE(write_whole_file(u"\\Temp\\pages.db", [](ByteWriter& writer) {
        const std::vector<unsigned char> record = whole_record('A', 1);
        return writer.write(record.data(), static_cast<int>(record.size())) == static_cast<int>(record.size());
    }));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(device.root() + "/Temp"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"pages.db", "pages.db.done"}));
}

// Two writers and one that always gives up half way replace one file for two seconds while this
// process reads it: every read finds one whole version of a write that answered true.
TEST(Stores, ReadersOnlySeeWholeWrites) {
    TempDevice device;
    const std::string target = device.root() + "/Temp/pages.db";
    const std::vector<pid_t> writers = {spawn({ORV_STORE_WRITER, "\\Temp\\pages.db", "A", "2"}),
                                        spawn({ORV_STORE_WRITER, "\\Temp\\pages.db", "B", "2"}),
                                        spawn({ORV_STORE_WRITER, "\\Temp\\pages.db", "F", "2", "fail"})};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::map<char, int> seen;
    int reads = 0;
    while (std::chrono::steady_clock::now() < end) {
        ByteBuffer buffer;
        if (read_whole_file(u"\\Temp\\pages.db", buffer) != FileRead::ok)
            continue;
        ++reads;
        const auto record =
            check_whole_record(std::vector<unsigned char>(buffer.bytes(), buffer.bytes() + buffer.size()));
        ASSERT_TRUE(record) << "read " << reads << ": " << buffer.size() << " bytes";
        ASSERT_NE(record->tag, 'F');
        ++seen[record->tag];
    }
    for (const pid_t writer : writers)
        EXPECT_EQ(wait_for(writer), 0);
    EXPECT_GT(reads, 10);
    EXPECT_GT(seen['A'] + seen['B'], 0);
}

}  // namespace
