// ctlpnl.exe starting a control-panel applet: the applet's window, the launch record and the
// program's end when the window closes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "tests/integration/x11_session.h"
#include "tests/support/temp_device.h"

// Passed on to posix_spawn, so the started program gets the test's whole environment, including
// the display it is to open its window on.
extern char** environ;

namespace {

// Returns 0 when the program could not be started. No shell is involved, so quotes inside the
// argument reach the program as they are.
pid_t start(const std::string& program, const std::string& argument) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : 0;
}

// The exit code once the process ended within the time, else -1.
int exit_code_within(pid_t pid, int timeout_ms) {
    // WNOHANG makes each poll return at once. A process that ended is also reaped here, so its
    // code can be fetched only once, while -1 after a timeout leaves it free to be asked about
    // again. A process ended by a signal gives -1 too.
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout_ms);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls the windows of class "Dialog" until one has exactly this title, and gives 0 when the time
// runs out.
unsigned long window_titled(X11Session& x, const std::string& title, int timeout_ms) {
    unsigned long found = 0;
    wait_until(
        [&] {
            for (const unsigned long window : x.windows_of_class("Dialog"))
                if (x.title(window) == title)
                    found = window;
            return found != 0;
        },
        timeout_ms);
    return found;
}

TEST(ControlPanel, AppletWindowOpensAndTheProgramEndsWhenItCloses) {
    X11Session x;
    ASSERT_TRUE(x.ok());
    ScreenTurn turn;
    TempDevice device(TempDevice::Source::BuildDevice);
    const pid_t pid = start(device.host_path(u"\\Windows\\ctlpnl.exe"), "\"cplmain.cpl,3\"");
    ASSERT_NE(pid, 0);
    const unsigned long window = window_titled(x, "Power", 10000);
    // FAIL leaves the test at once, so the program is ended and reaped first and does not outlive
    // the test.
    if (!window) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "no window of applet 3";
    }
    // The leading tab and the closing newline pin down the whole path and command line, with the
    // quotes kept.
    EXPECT_NE(device.read_file(u"\\Temp\\launches.log").find("\t\\Windows\\ctlpnl.exe\t\"cplmain.cpl,3\"\n"),
              std::string::npos);
    // Still running while its applet is open.
    EXPECT_EQ(exit_code_within(pid, 300), -1);
    x.request_close(window);
    x.sync();
    const int code = exit_code_within(pid, 10000);
    if (code == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(code, 0);
}

TEST(ControlPanel, RefusesIndexesOutsideTheModuleAndPaths) {
    TempDevice device(TempDevice::Source::BuildDevice);
    // In turn: an index outside the module, no index at all, a module given with its path, and a
    // module that is not there. Each must end the program with code 1 by itself.
    for (const char* key : {"cplmain.cpl,17", "cplmain.cpl", "\\Windows\\cplmain.cpl,3", "none.cpl,0"}) {
        const pid_t pid = start(device.host_path(u"\\Windows\\ctlpnl.exe"), key);
        ASSERT_NE(pid, 0);
        EXPECT_EQ(exit_code_within(pid, 10000), 1) << key;
    }
}

}  // namespace
