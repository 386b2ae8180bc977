/*
 * Checks the log and the fatal error that writes its last line there. The registry value Log turns
 * logging on and off, and a change takes effect at the next write, so tests flip it between writes
 * and then read the file from the host side. A fatal error ends its process with exit code 1, so
 * it runs in a death test's child or in a separate device program, and the parent inspects the log
 * that is left.
 */
#include "foundation/log.h"

#include <atomic>
#include <thread>

#include "foundation/paths.h"
#include "foundation/registry.h"
#include "foundation/singleton.h"
#include "tests/foundation/child_process.h"
#include "tests/foundation/device_fixture.h"

namespace {

const std::u16string kKey = u"HKEY_CURRENT_USER\\Software\\Orvane";

class LogTest : public DeviceTest {
protected:
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void switch_log(DWORD value) { ASSERT_TRUE(registry_set_dword(kKey, u"Log", value)); }

    // The file's text after its byte-order mark, which must be there.
    std::u16string log_text() const {
        const std::vector<unsigned char> bytes = host_bytes(log_name());
        EXPECT_GE(bytes.size(), 2u);
        // FF FE marks little-endian UTF-16. The size is tested first so that a short file is never
        // indexed, and the returned marker text makes the caller's comparison fail visibly.
        if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE)
            return u"<no byte-order mark>";
        return host_utf16(log_name());
    }
};

TEST_F(LogTest, SwitchOffWritesNothing) {
    log() << "nothing " << 5 << u"\n";
    EXPECT_FALSE(log_enabled());
    // With the switch off the file is not even created.
    EXPECT_FALSE(std::filesystem::exists(host(log_name())));
}

TEST_F(LogTest, SwitchOnWritesExactlyTheTexts) {
    switch_log(1);
    // Doubles get six decimals, so 2.0 / 3.0 becomes 0.666667; bools become words; narrow and wide
    // texts can be mixed.
    log() << "WinMain " << 3 << u"|" << -3 << u"|" << 0.5 << u"|" << 2.0 / 3.0 << u"|" << true << false << u"|\u0416"
          << std::u16string(u"|w") << std::string("|n");
    log().flush();
    EXPECT_TRUE(log_enabled());
    EXPECT_EQ(log_text(), u"WinMain 3|-3|0.500000|0.666667|truefalse|\u0416|w|n");
}

TEST_F(LogTest, TurningOnAgainEmptiesTheFile) {
    switch_log(1);
    log() << "first run\n";
    switch_log(0);
    log() << "dropped\n";
    EXPECT_FALSE(log_enabled());
    EXPECT_EQ(log_text(), u"first run\n");
    // Any nonzero value turns the log on, here 2. The step from off to on empties the file, so
    // "first run" is gone; while the log was off the old text stayed.
    switch_log(2);
    log() << "second";
    EXPECT_EQ(log_text(), u"second");
}

TEST_F(LogTest, SwitchingWhileAnotherThreadWrites) {
    switch_log(1);
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        while (!stop)
            log() << "line from the other thread\n";
    });
    // Even rounds switch off and odd rounds on, so round 199 leaves the log on. The writer is
    // joined before the final text is written, so nothing can follow "end".
    for (int i = 0; i < 200; ++i)
        switch_log(i % 2);
    stop = true;
    writer.join();
    switch_log(1);
    log() << "end";
    EXPECT_EQ(log_text().substr(log_text().size() - 3), u"end");
}

TEST(BoolText, FirstRowOfTheValue) {
    EXPECT_EQ(bool_text(true), "true");
    EXPECT_EQ(bool_text(false), "false");
}

TEST_F(LogTest, FatalErrorLogsItsLineAndFails) {
    switch_log(1);
    log() << "before\n";
    // The process that exits is the death test's child, so this test goes on and reads the line
    // the child left in the log.
    EXPECT_EXIT(fatal_error(u"X", u"Y"), testing::ExitedWithCode(1), "");
    const std::u16string text = log_text();
    const std::u16string line = u"Gluck: Y @ X\n";
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line);
}

TEST_F(LogTest, FatalErrorWithTheSwitchOffStillEndsTheProcess) {
    EXPECT_EXIT(fatal_error(u"where", u"what"), testing::ExitedWithCode(1), "");
    EXPECT_FALSE(std::filesystem::exists(host(log_name())));
}

// The same through a real device program, as Brisavel.exe would end.
TEST_F(LogTest, FatalErrorOfAnotherProgramEndsItWithFailure) {
    switch_log(1);
    // The word after "fatal" is the place and the rest is the message; the log line puts the
    // message first. The child's log is named after its own program.
    EXPECT_EQ(run_child(device_.root(), "Fatal.exe", u"fatal CActiveScheduler::notify() Active object 7 is not active"),
              1);
    EXPECT_EQ(host_utf16("Temp/Fatal.exe.txt"),
              u"child started\nGluck: Active object 7 is not active @ CActiveScheduler::notify()\n");
}

// A program installed deeper than its path buffer holds: working out its path is fatal, and the
// report, whose log file is named after that path, still ends it with failure instead of a crash.
TEST_F(LogTest, ProgramPathTooLongEndsWithFailure) {
    switch_log(1);
    // Five names of 210 characters with their separators add 1055 to the 7 of "Windows", 1062 in
    // all, while each single name stays short enough for a usual file system.
    std::string folder = "Windows";
    for (char part = 'a'; part < 'f'; ++part)
        folder += "\\" + std::string(210, part);
    EXPECT_EQ(run_child(device_.root(), "Fatal.exe", u"idle", folder), 1);
    // The program's name could not be worked out, so the log's name is the bare extension.
    const std::u16string text = host_utf16("Temp/.txt");
    EXPECT_NE(text.find(u"Gluck: path is more then MAX_PATH long @ get_app_path()\n"), std::u16string::npos);
}

struct OnlyOne : Singleton<OnlyOne> {
    int value = 3;
};

TEST_F(LogTest, SecondSingletonIsFatal) {
    switch_log(1);
    // instance() is null until an object is built and again after it is destroyed, which is why
    // another one may be built at the end.
    EXPECT_EQ(OnlyOne::instance(), nullptr);
    {
        OnlyOne first;
        EXPECT_EQ(OnlyOne::instance(), &first);
        EXPECT_EXIT(OnlyOne second, testing::ExitedWithCode(1), "");
        const std::u16string text = log_text();
        const std::u16string line = u"Gluck: Singleton is already instantiated @ Singleton::Singleton()\n";
        // The min keeps the start from wrapping below zero when the log is shorter than the line;
        // the comparison then fails instead of substr throwing.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), line.size())), line);
    }
    EXPECT_EQ(OnlyOne::instance(), nullptr);
    OnlyOne again;
    EXPECT_EQ(OnlyOne::instance()->value, 3);
}

}  // namespace
