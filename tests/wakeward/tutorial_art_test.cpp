// The gesture tutorial's pictures, drawn on the device's screen as the person copies them, are
// the gestures the hook recognises: the arc brings the shell back, the four legs close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/message_queue.h"
#include "platform/device_screen.h"
#include "platform/journal_hook/journal_hook.h"
#include "platform/window/window.h"
#include "tests/wakeward/wakeward_fixture.h"
#include "wakeward/gesture_hook.h"

namespace {

using Point = std::pair<double, double>;

std::string art(const std::string& name) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/skins/default/art/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value of an attribute of the element with the id, or empty.
std::string attribute(const std::string& svg, const std::string& id, const std::string& name) {
    std::smatch element;
    if (!std::regex_search(svg, element, std::regex("<[a-z]+ id=\"" + id + "\"[^>]*>")))
        return "";
    std::smatch value;
    const std::string text = element.str();
    return std::regex_search(text, value, std::regex(" " + name + "=\"([^\"]*)\"")) ? value[1].str() : "";
}

double number(const std::string& svg, const std::string& id, const std::string& name) {
    const std::string text = attribute(svg, id, name);
    return text.empty() ? 0 : std::stod(text);
}

// The points along an absolute path of M, L, Q and C segments, twenty per drawn segment.
std::vector<Point> trace(std::string path) {
    for (char& c : path)
        c = c == ',' ? ' ' : c;
    std::istringstream in(path);
    std::vector<Point> points;
    char command = 0;
    Point at;
    const auto read_point = [&] {
        Point p;
        in >> p.first >> p.second;
        return p;
    };
    for (in >> std::ws; in.peek() != EOF; in >> std::ws) {
        if (std::isalpha(in.peek()))
            in >> command;
        std::vector<Point> controls{at};
        const int count = command == 'Q' ? 2 : command == 'C' ? 3 : 1;
        for (int i = 0; i < count; ++i)
            controls.push_back(read_point());
        if (!in)
            break;
        if (command == 'M') {
            points.push_back(controls.back());
        } else {
            for (int step = 1; step <= 20; ++step) {
                // De Casteljau on the segment's control points.
                std::vector<Point> level = controls;
                const double t = step / 20.0;
                while (level.size() > 1) {
                    for (std::size_t i = 0; i + 1 < level.size(); ++i)
                        level[i] = {level[i].first + t * (level[i + 1].first - level[i].first),
                                    level[i].second + t * (level[i + 1].second - level[i].second)};
                    level.pop_back();
                }
                points.push_back(level[0]);
            }
        }
        at = controls.back();
    }
    return points;
}

class TutorialArt : public LockQueueTest {
protected:
    // Draws the picture's stroke over the device's screen as the picture's screen shows it,
    // stretched about its middle by the factors, as a person's copy may be narrower or taller.
    void draw(const std::string& svg, int width, int height, double stretch_x, double stretch_y) {
        ASSERT_TRUE(device_set_screen({width, height, 192, 0}));
        const GestureHook hook;
        const double left = number(svg, "screen", "x");
        const double top = number(svg, "screen", "y");
        const double across = number(svg, "screen", "width");
        const double down = number(svg, "screen", "height");
        ASSERT_GT(across, 0) << "the picture names its screen";
        const std::vector<Point> points = trace(attribute(svg, "stroke", "d"));
        ASSERT_GE(points.size(), 2u) << "the picture names its stroke";
        Point low = points.front();
        Point high = points.front();
        for (const Point& p : points) {
            low = {std::min(low.first, p.first), std::min(low.second, p.second)};
            high = {std::max(high.first, p.first), std::max(high.second, p.second)};
        }
        const Point middle{(low.first + high.first) / 2, (low.second + high.second) / 2};
        const auto feed = [&](UINT message, const Point& p) {
            const double drawn_x = middle.first + (p.first - middle.first) * stretch_x;
            const double drawn_y = middle.second + (p.second - middle.second) * stretch_y;
            const int x = static_cast<int>(std::lround((drawn_x - left) / across * width));
            const int y = static_cast<int>(std::lround((drawn_y - top) / down * height));
            EVENTMSG event{};
            event.message = message;
            event.paramL = static_cast<UINT>(static_cast<WORD>(x)) | (static_cast<UINT>(static_cast<WORD>(y)) << 16);
            GestureHook::hook_proc(HC_ACTION, 0, reinterpret_cast<LPARAM>(&event));
        };
        feed(WM_LBUTTONDOWN, points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            feed(WM_MOUSEMOVE, points[i]);
        feed(WM_LBUTTONUP, points.back());
    }
};

TEST_F(TutorialArt, EachPictureIsItsGestureOnTheDevicesScreen) {
    const struct {
        const char* picture;
        std::vector<int> codes;
    } cases[] = {{"gesture_run.svg", {MESSAGE_RUNTOUCH}}, {"gesture_menu.svg", {MESSAGE_TOUCHCLOSE}}};
    const std::pair<double, double> copies[] = {{1, 1}, {0.8, 1}, {1.2, 1}, {1, 0.8}, {1, 1.2}, {0.8, 0.8}, {1.2, 1.2}};
    for (const auto& c : cases) {
        for (const auto& [stretch_x, stretch_y] : copies) {
            const std::size_t logged = log_text().size();
            draw(art(c.picture), 480, 640, stretch_x, stretch_y);
            EXPECT_EQ(codes(), c.codes) << c.picture << " stretched " << stretch_x << " x " << stretch_y << "\n"
                                        << log_text().substr(logged);
        }
    }
}

}  // namespace
