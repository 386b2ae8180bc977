#pragma once
// The shell's forms on the launcher's test skin with the shell's forms added, installed where
// the shell looks for them ("%app_path%/skins/bin", "%app_path%/english.lng"), with a headless
// Application for the form stack, the log switched on and a reader of the lock queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/message_queue.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "framework/app/application.h"
#include "framework/elements/button_element.h"
#include "framework/elements/standard_elements.h"
#include "framework/skin/properties.h"
#include "launcher/form_main.h"
#include "launcher/icon_page.h"
#include "platform/msgqueue.h"
#include "tests/launcher/launcher_fixture.h"

constexpr char16_t ORVANE_KEY[] = u"HKEY_CURRENT_USER\\Software\\Orvane";
constexpr char16_t BRISAVEL_KEY[] = u"HKEY_CURRENT_USER\\Software\\Orvane\\Brisavel";

// Takes the shipped skins and languages off a device copy, so that a test sees only its own.
inline void remove_shipped_skins(const TempDevice& device) {
    const std::filesystem::path app = device.host_path(expand_path(u"%app_path%"));
    std::error_code error;
    std::filesystem::remove_all(app / "skins", error);
    for (const char* language : {"english.lng", "russian.lng"})
        std::filesystem::remove(app / language, error);
}

// This program's log on the device as ASCII text, without its byte-order mark.
inline std::string log_ascii(const TempDevice& device) {
    const std::string bytes = device.read_file(u"\\Temp\\" + expand_path(u"%app_name%.txt"));
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    return text;
}

inline std::string host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The reading end of the lock queue, as the background program opens it.
class LockQueueReader {
public:
    LockQueueReader() {
        MSGQUEUEOPTIONS options = lock_queue_options(true);
        handle_ = CreateMsgQueue(LOCK_QUEUE_NAME, &options);
    }
    ~LockQueueReader() {
        if (handle_ != 0)
            CloseMsgQueue(handle_);
    }
    LockQueueReader(const LockQueueReader&) = delete;
    LockQueueReader& operator=(const LockQueueReader&) = delete;
    bool is_open() const { return handle_ != 0; }
    // Every code waiting now, in order.
    std::vector<int> codes() {
        std::vector<int> out;
        BYTE buffer[LOCK_QUEUE_MAX_MESSAGE_BYTES] = {};
        DWORD size = 0;
        DWORD flags = 0;
        while (ReadMsgQueue(handle_, buffer, sizeof buffer, &size, 0, &flags))
            out.push_back(size == 1 ? buffer[0] : -1);
        return out;
    }

private:
    HANDLE handle_ = 0;
};

class ShellTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        ASSERT_TRUE(registry_set_dword(ORVANE_KEY, u"Log", 1));
        log() << "";  // the log reads its switch on every call
        remove_shipped_skins(device_);
        install(u"shell.skin", u"\\skins\\bin\\shell.skin");
        install(u"english.lng", u"\\english.lng");
        // The Application registers the standard types itself.
        unregister_standard_types();
        app_ = std::make_unique<Application>(u"Brisavel");
        ASSERT_TRUE(properties_.load_skin(u"%app_path%/skins/bin/shell.skin", phone_screen()));
        ASSERT_TRUE(properties_.load(u"%app_path%/english.lng"));
    }
    void TearDown() override {
        form_.reset();
        while (app_ != nullptr && !app_->forms_empty())
            app_->close_form(app_->form_stack().back().form, false);
        app_.reset();
        register_standard_types();
        registry_set_dword(ORVANE_KEY, u"Log", 0);
        log() << "";
        LauncherTest::TearDown();
    }

    // Copies a file of the compiled shell skin into the program's folder.
    void install(const std::u16string& file, const std::u16string& below_app) {
        const std::string bytes =
            host_file(std::string(ORV_SHELL_SKIN_DIR) + "/" + std::string(file.begin(), file.end()));
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(device_.write_file(expand_path(u"%app_path%") + below_app, bytes));
    }
    // The home form on the stack, laid out on the whole screen.
    void build() {
        form_ = std::make_unique<FormMain>(properties_);
        app_->show_form(form_.get(), false, false);
        layout();
    }
    void layout(int width = 480, int height = 640) {
        form_->set_horizontal(0, width);
        form_->set_vertical(0, height);
    }
    std::string log_text() const { return log_ascii(device_); }
    // The lines of the lock screen's own vocabulary written since the last call (other layers
    // log between them).
    std::vector<std::string> new_lines() {
        const std::string text = log_text();
        std::vector<std::string> lines;
        std::size_t start = seen_;
        for (std::size_t end = text.find('\n', start); end != std::string::npos; end = text.find('\n', start)) {
            const std::string line = text.substr(start, end - start);
            if (is_lock_line(line))
                lines.push_back(line);
            start = end + 1;
        }
        seen_ = start;
        return lines;
    }
    static bool is_lock_line(const std::string& line) {
        static const std::vector<std::string> own = {"queue create", "queue write", "send message", "remove_modal_form",
                                                     "remove_modal_form done"};
        return line.rfind("lock value=", 0) == 0 || std::find(own.begin(), own.end(), line) != own.end();
    }
    bool on_stack(const FormElement* form) const {
        for (const FormEntry& entry : app_->form_stack())
            if (entry.form == form)
                return true;
        return false;
    }
    void drag_knob(int dx) {
        ButtonDragEvent drag;
        drag.dx = dx;
        form_->on_drag(form_->slider(), drag);
    }
    void press_knob(bool down) { form_->slider()->pointer_pressed = down; }

    std::unique_ptr<Application> app_;
    std::unique_ptr<FormMain> form_;
    std::size_t seen_ = 0;
};
