#pragma once
// The icons that start a program or ask the home form to open something: the plus and task
// icons, program shortcuts, control-panel settings, contacts, the camera and the browser.
#include "framework/elements/image_element.h"
#include "launcher/applet_icon.h"
#include "platform/types.h"

class IconElement;
struct ServiceEvent;

// The plus and task icons: a caption only, no delete marker; a click posts its request with the
// icon's centre.
class RequestIcon : public AppletIcon {
public:
    void on_click(ButtonElement* button, const ButtonEvent& event) override;

protected:
    void build(const Properties& properties, std::u16string_view form, std::u16string_view button,
               const char16_t* caption, bool show_text);
    virtual void fill(ServiceEvent& event) const = 0;
};

class PlusIcon : public RequestIcon {
public:
    PlusIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"plus"; }

protected:
    void fill(ServiceEvent& event) const override;
};

class TaskIcon : public RequestIcon {
public:
    TaskIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"task"; }

protected:
    void fill(ServiceEvent& event) const override;
};

// Program shortcuts and control-panel settings share the "LinkIcon" form: an icon node that
// shows an icon handle.
class HandleIcon : public AppletIcon {
public:
    ~HandleIcon() override;
    IconElement* icon_node() const { return icon_node_; }
    const AppletInfo& info() const { return info_; }

protected:
    explicit HandleIcon(const AppletInfo& info) : info_(info) {}
    // Shows an icon the icon owns and destroys; the one it showed before is destroyed first.
    void show_own_icon(HICON icon);
    // Shows an icon that someone else owns (the icon cache's).
    void show_borrowed_icon(HICON icon);
    // The shell's default icon, loaded for and owned by this icon.
    void show_default_icon();
    // The icon whose resolution is still to come.
    bool resolved() const;

    AppletInfo info_;
    IconElement* icon_node_ = nullptr;

private:
    void show(HICON icon);
    HICON own_icon_ = 0;  // destroyed with the icon
};

class LinkIcon : public HandleIcon {
public:
    LinkIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"link"; }
    std::u16string parameter() const override { return info_.shortcut_path; }
    void click() override;
    // The first paint finds the shortcut's icon and name.
    void paint(RenderSurface& surface, Point offset) override;

private:
    ButtonElement* delete_button_ = nullptr;
};

class SettingIcon : public HandleIcon {
public:
    SettingIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"setting"; }
    std::u16string parameter() const override { return info_.settings_key; }
    void click() override;
    // After the first paint the applet's icon and name are found.
    void paint(RenderSurface& surface, Point offset) override;
};

class ContactIcon : public AppletIcon {
public:
    ContactIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"contact"; }
    std::u16string parameter() const override;
    void click() override;
    // After the first paint the contact's photo and name are found.
    void paint(RenderSurface& surface, Point offset) override;
    const AppletInfo& info() const { return info_; }

private:
    AppletInfo info_;
    ImageElement* image_ = nullptr;
    ImageElement* fallback_image_ = nullptr;
    Picture frame_;
    Picture fallback_;
    Point frame_size_;
};

// The camera and browser icons: a caption from the shortcut's name; a click runs the shortcut
// with the program's path.
class ShortcutIcon : public AppletIcon {
public:
    std::u16string parameter() const override { return info_.shortcut_path; }
    void click() override;

protected:
    explicit ShortcutIcon(const AppletInfo& info) : info_(info) {}
    void build(const Properties& properties, std::u16string_view form, std::u16string_view button, bool show_text);
    virtual bool program_path(std::u16string& out) const = 0;

    AppletInfo info_;
};

class CameraIcon : public ShortcutIcon {
public:
    CameraIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"camera"; }

protected:
    bool program_path(std::u16string& out) const override;
};

class IEIcon : public ShortcutIcon {
public:
    IEIcon(const Properties& properties, const AppletInfo& info, bool show_text);
    std::u16string_view kind() const override { return u"ie"; }

protected:
    bool program_path(std::u16string& out) const override;
};

// The shell's default icon: icon resource 130 of the module.
constexpr WORD DEFAULT_ICON_ID = 130;
