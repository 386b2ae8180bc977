#pragma once
// A connection to the X server: reads an area of the root window back as 8-bit RGB, waits for
// it to settle, and moves and presses the pointer through XTEST in root coordinates.
#include <cstdint>
#include <string>
#include <vector>

class ScreenReader {
public:
    ScreenReader();  // connects to $DISPLAY; ok() tells whether that worked
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    bool ok() const { return display_ != nullptr; }
    int root_width() const;
    int root_height() const;

    // The area's pixels as RGB bytes; empty when the area does not fit the root.
    std::vector<std::uint8_t> read(int width, int height);
    // Waits until the screen is still (two reads a few frames apart agree) or loops (wobbling
    // icons: only frames seen before, for a while; the same one of them is kept each run).
    // False, with the last read kept, on time-out.
    bool settle(int width, int height, int timeout_ms, std::vector<std::uint8_t>& pixels);

    void move(int x, int y);
    void button(bool down);
    // Presses and releases the key of an X key name; false for a name the keyboard lacks.
    bool key(const std::string& name);
    // Whether a mapped top-level window of the class exists.
    bool has_window(const std::string& class_name);

private:
    void* display_ = nullptr;
};

void sleep_ms(int ms);
