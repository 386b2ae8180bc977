// screendrive STEP...: drives the X display as a person would (XTEST) and grabs what it shows.
// Each step is a word and its numbers; the steps run in order and the first that fails ends the
// run. Used by scripts/screenshots.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "png_writer.h"
#include "screen_reader.h"

namespace {

// 0 means that the steps ran or help was asked for, 1 that a step or the display failed, 2 that
// the words themselves were wrong.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int DEFAULT_WAIT_MS = 20000;
constexpr int DEFAULT_SETTLE_MS = 10000;
constexpr int GLIDE_STEP_MS = 20;

const char* const USAGE =
    "usage: screendrive STEP...\n"
    "  area W H            read and grab the area W x H at the top left (default: the whole screen)\n"
    "  window CLASS [MS]   wait for a mapped top-level window of the class\n"
    "  drawn [MS]          wait until the area shows more than one color (a window is mapped black)\n"
    "  press X Y           move the pointer there and press the button\n"
    "  move X Y            move the pointer at once\n"
    "  glide X Y [MS]      move the pointer there in small steps over MS (default 300)\n"
    "  release             lift the button\n"
    "  tap X Y [HOLD_MS]   press, hold (default 60 ms), release\n"
    "  key NAME            press and release a key by its X name (Return, Escape, Left...)\n"
    "  wait MS             do nothing for a while\n"
    "  settle [MS]         wait until two reads a frame apart agree (default 10000 ms)\n"
    "  grab FILE [MS]      settle, then write the area as a PNG file\n";

// Turns the words into steps and carries them out on a borrowed ScreenReader, which must outlive
// it. Steps share two pieces of state: the area, which drawn, settle and grab read, and the last
// pointer position, from which glide starts.
class Driver {
public:
    explicit Driver(ScreenReader& screen)
        : screen_(screen), width_(screen.root_width()), height_(screen.root_height()) {}

    // Runs the steps; the exit code.
    int run(const std::vector<std::string>& words) {
        // The position is moved on by step() past the word and its arguments. Words are parsed
        // only when reached, so a misspelt step is reported after the ones before it have already
        // acted.
        std::size_t at = 0;
        while (at < words.size()) {
            const int code = step(words, at);
            if (code != EXIT_OK)
                return code;
        }
        return EXIT_OK;
    }

private:
    // How many words a step takes and what to do with them; the action may index the required
    // arguments without checking, since step() has counted them.
    struct Step {
        int required;  // arguments after the word: a file or class name first, then numbers
        int optional;  // numbers that may follow
        std::function<int(const std::vector<std::string>&)> action;
    };

    // Looks the word up, collects its arguments, checks their count and form, then runs the
    // action. The result is an exit code, and anything but EXIT_OK stops run().
    int step(const std::vector<std::string>& words, std::size_t& at) {
        const auto found = steps_.find(words[at]);
        if (found == steps_.end())
            return usage("unknown step '" + words[at] + "'");
        const Step& s = found->second;
        const std::string word = words[at++];
        std::vector<std::string> arguments;
        // Required arguments are taken whatever they look like, optional ones only if they are
        // numbers. In "tap 10 20 press 5 6" the third place holds "press", so tap ends with two
        // arguments and press starts the next step. In "move 10 release", however, "release" is
        // taken as Y and refused by the number check below.
        for (int i = 0; i < s.required + s.optional && at < words.size(); ++i) {
            if (i >= s.required && !is_number(words[at]))
                break;
            arguments.push_back(words[at++]);
        }
        if (static_cast<int>(arguments.size()) < s.required)
            return usage("'" + word + "' needs " + std::to_string(s.required) + " argument(s)");
        // These three take free text first, so the number check skips argument 0 for them.
        const bool named = word == "window" || word == "grab" || word == "key";
        for (std::size_t i = named ? 1 : 0; i < arguments.size(); ++i)
            if (!is_number(arguments[i]))
                return usage("'" + word + "' takes whole numbers, not '" + arguments[i] + "'");
        return s.action(arguments);
    }

    // The actions capture this, so they stay tied to the Driver they were built in; a copy of it
    // would still act on the original. A new step whose first argument is text must also be added
    // to the named test in step().
    const std::map<std::string, Step> steps_ = {
        {"area", {2, 0, [this](const auto& a) { return area(number(a[0]), number(a[1])); }}},
        {"window",
         {1, 1, [this](const auto& a) { return window(a[0], a.size() > 1 ? number(a[1]) : DEFAULT_WAIT_MS); }}},
        {"drawn", {0, 1, [this](const auto& a) { return drawn(a.empty() ? DEFAULT_WAIT_MS : number(a[0])); }}},
        {"press", {2, 0, [this](const auto& a) { return press(number(a[0]), number(a[1])); }}},
        {"move", {2, 0, [this](const auto& a) { return move(number(a[0]), number(a[1])); }}},
        {"glide",
         {2, 1,
          [this](const auto& a) { return glide(number(a[0]), number(a[1]), a.size() > 2 ? number(a[2]) : 300); }}},
        {"release", {0, 0, [this](const auto&) { return release(); }}},
        {"tap",
         {2, 1, [this](const auto& a) { return tap(number(a[0]), number(a[1]), a.size() > 2 ? number(a[2]) : 60); }}},
        {"key", {1, 0, [this](const auto& a) { return key(a[0]); }}},
        {"wait",
         {1, 0,
          [](const auto& a) {
              sleep_ms(number(a[0]));
              return EXIT_OK;
          }}},
        {"settle", {0, 1, [this](const auto& a) { return settle(a.empty() ? DEFAULT_SETTLE_MS : number(a[0])); }}},
        {"grab", {1, 1, [this](const auto& a) { return grab(a[0], a.size() > 1 ? number(a[1]) : DEFAULT_SETTLE_MS); }}},
    };

    // Accepts only a whole, non-negative number that fits an int: "12a", "-5", "" and "3000000000"
    // are all refused.
    static bool is_number(const std::string& text) {
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() && value >= 0;
    }
    // Ignores the parse result because step() has already passed the text through is_number.
    static int number(const std::string& text) {
        int value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    static int usage(const std::string& message) {
        std::fprintf(stderr, "screendrive: %s\n%s", message.c_str(), USAGE);
        return EXIT_USAGE;
    }
    static int failed(const std::string& message) {
        std::fprintf(stderr, "screendrive: %s\n", message.c_str());
        return EXIT_FAILED;
    }

    // A size that does not fit is a failure rather than a usage error, because it depends on the
    // display. The old area stays in force then.
    int area(int width, int height) {
        if (width < 1 || height < 1 || width > screen_.root_width() || height > screen_.root_height())
            return failed("the area " + std::to_string(width) + " x " + std::to_string(height) +
                          " does not fit the screen");
        width_ = width;
        height_ = height;
        return EXIT_OK;
    }
    // Looks every 50 ms and at least once, even with a time-out of 0. Only the sleeps are counted,
    // so the time spent on the lookups comes on top.
    int window(const std::string& class_name, int timeout_ms) {
        for (int waited = 0; waited <= timeout_ms; waited += 50) {
            if (screen_.has_window(class_name))
                return EXIT_OK;
            sleep_ms(50);
        }
        return failed("no window of class '" + class_name + "' within " + std::to_string(timeout_ms) + " ms");
    }
    int drawn(int timeout_ms) {
        for (int waited = 0; waited <= timeout_ms; waited += 50) {
            // An empty read has no pixels to compare, so it counts as not drawn yet and the wait
            // goes on.
            const std::vector<std::uint8_t> pixels = screen_.read(width_, height_);
            // Each later pixel, three bytes apart, is compared with the first; one that differs is
            // enough. The color of the first pixel does not matter.
            for (std::size_t i = 3; i < pixels.size(); i += 3)
                if (!std::equal(pixels.begin(), pixels.begin() + 3, pixels.begin() + static_cast<long>(i)))
                    return EXIT_OK;
            sleep_ms(50);
        }
        return failed("the screen stayed one color for " + std::to_string(timeout_ms) + " ms");
    }
    // The other pointer steps go through here too, which keeps the remembered position in line
    // with what was sent.
    int move(int x, int y) {
        screen_.move(x, y);
        x_ = x;
        y_ = y;
        return EXIT_OK;
    }
    // The button stays down until a release step, so a drag is written as press, glide, release.
    int press(int x, int y) {
        move(x, y);
        screen_.button(true);
        return EXIT_OK;
    }
    int release() {
        screen_.button(false);
        return EXIT_OK;
    }
    int glide(int x, int y, int ms) {
        // One step per 20 ms and at least one, so a glide shorter than that still sleeps once and
        // arrives.
        const int steps = std::max(1, ms / GLIDE_STEP_MS);
        // Copied first because move() overwrites the remembered position on every pass.
        const int from_x = x_, from_y = y_;
        for (int i = 1; i <= steps; ++i) {
            sleep_ms(GLIDE_STEP_MS);
            // Each point is computed from the start, so rounding does not add up and the last
            // lands exactly on the target. From 0 to 100 in 300 ms there are 15 steps: 6, 13, 20
            // and so on to 100.
            move(from_x + (x - from_x) * i / steps, from_y + (y - from_y) * i / steps);
        }
        return EXIT_OK;
    }
    int tap(int x, int y, int hold_ms) {
        press(x, y);
        sleep_ms(hold_ms);
        return release();
    }
    int key(const std::string& name) {
        if (!screen_.key(name))
            return failed("no key named '" + name + "'");
        return EXIT_OK;
    }
    int settle(int timeout_ms) {
        // The picture is needed by the call but dropped here; only grab keeps one.
        std::vector<std::uint8_t> pixels;
        if (!screen_.settle(width_, height_, timeout_ms, pixels))
            return failed("the screen did not settle within " + std::to_string(timeout_ms) + " ms");
        return EXIT_OK;
    }
    int grab(const std::string& path, int timeout_ms) {
        std::vector<std::uint8_t> pixels;
        const bool settled = screen_.settle(width_, height_, timeout_ms, pixels);
        // settle() leaves the pixels empty when a read fails, but keeps a picture on time-out,
        // which tells the two failures apart.
        if (pixels.empty())
            return failed("the screen cannot be read");
        // An unsettled picture is still written, so that one sees what kept moving.
        if (!write_png(path, width_, height_, pixels))
            return failed("cannot write " + path);
        // The file exists by now, yet the step still fails and ends the run.
        if (!settled)
            return failed(path + ": the screen did not settle within " + std::to_string(timeout_ms) + " ms");
        return EXIT_OK;
    }

    ScreenReader& screen_;
    int width_;
    int height_;
    // The last position sent, not one read from the server: a glide before any other pointer step
    // starts from 0, 0.
    int x_ = 0;
    int y_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    // Help that was asked for goes to stdout with success; an empty command line gets the same
    // text on stderr as a usage error.
    if (words.empty() || words[0] == "help" || words[0] == "--help") {
        std::fputs(USAGE, words.empty() ? stderr : stdout);
        return words.empty() ? EXIT_USAGE : EXIT_OK;
    }
    ScreenReader screen;
    // Must come before the Driver is built, whose constructor asks the open display for its size.
    if (!screen.ok()) {
        std::fprintf(stderr, "screendrive: cannot open the X display '%s'\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return EXIT_FAILED;
    }
    Driver driver(screen);
    return driver.run(words);
}
