// Checks arbitrary bytes as a skin file; a file that passes is walked whole: every top-level
// node found by name, every node record reached, every attribute read and looked up by name.
// Then the skin is loaded as the program loads it, and every top-level node is built with the
// standard element types, laid out on a 480 x 640 screen, painted, and given a press, a move, a
// release and a key. Every list gets rows, each loaded from the node under test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/archive.h"
#include "framework/app/standard_types.h"
#include "framework/elements/standard_elements.h"
#include "framework/elements/vlist_element.h"
#include "framework/graphics/render_surface.h"
#include "framework/skin/form_element.h"
#include "framework/skin/properties.h"
#include "framework/skin/screen_params.h"
#include "framework/skin/skin_errors.h"
#include "framework/skin/skin_file.h"
#include "platform/device.h"

namespace {

void walk(const SkinFile& file, SkinNode start, std::unordered_set<std::uint32_t>& seen) {
    std::vector<SkinNode> todo{start};
    std::size_t sink = 0;
    while (!todo.empty()) {
        const SkinNode node = todo.back();
        todo.pop_back();
        if (!seen.insert(node.offset).second)
            continue;
        for (std::size_t k = 0; k < ATTR_KIND_COUNT; ++k) {
            const auto kind = static_cast<AttrKind>(k);
            for (std::size_t i = 0; i < file.attribute_count(node, kind); ++i) {
                const std::uint32_t record = file.attribute_record(node, kind, i);
                const std::u16string_view name = file.attribute_name(record);
                if (!file.find_attribute(node, kind, name))
                    __builtin_trap();  // a checked range is sorted: every name is found
                switch (kind) {
                case AttrKind::Integer: sink += static_cast<std::size_t>(file.int_value(record)); break;
                case AttrKind::Font:
                    sink += file.font_desc(static_cast<std::size_t>(file.font_index(record))).size();
                    break;
                case AttrKind::Point:
                    sink += static_cast<std::size_t>(file.point_x(record) + file.point_y(record));
                    break;
                case AttrKind::String: sink += file.table_string(file.string_index(record)).size(); break;
                case AttrKind::Picture: sink += file.picture_name(file.picture(record).index).size(); break;
                case AttrKind::Color: sink += file.color(record).red; break;
                }
            }
        }
        for (std::size_t i = 0; i < file.child_count(node); ++i)
            todo.push_back(file.child(node, i));
    }
    if (sink == 0x5EED)
        seen.clear();
}

// A device of the fuzzer's own, holding the skin under test as \fuzz.skin; removed at exit.
struct FuzzDevice {
    ~FuzzDevice() {
        std::error_code error;
        if (!folder.empty())
            std::filesystem::remove_all(folder, error);
    }
    std::filesystem::path folder;
};

std::filesystem::path& device_folder() {
    static FuzzDevice device;
    return device.folder;
}

// A row loaded from a top-level node; one whose types the factory lacks stays as far as it got.
class FuzzRow : public ListItemElement {
public:
    FuzzRow(const Properties& properties, std::u16string_view name) : properties_(properties), name_(name) {}
    void refresh(VListElement*, bool is_new) override {
        if (!is_new)
            return;
        try {
            reload(properties_, name_);
        } catch (const tavrin::NodeNotRegistered&) {
        }
    }

private:
    const Properties& properties_;
    std::u16string name_;
};

// Rows for every list of one tree; rows' own lists stay without rows, so that building ends.
class FuzzRows : public ListItemProvider {
public:
    FuzzRows(const Properties& properties, std::u16string_view name) : properties_(properties), name_(name) {}
    std::unique_ptr<ListItemElement> create_item(VListElement*, std::int32_t index) override {
        if (index % 7 == 3)
            return nullptr;
        return std::make_unique<FuzzRow>(properties_, name_);
    }
    void on_select(VListElement*, std::int32_t) override {}
    void attach(Element& root) {
        for (const std::unique_ptr<Element>& child : root.children) {
            if (auto* list = dynamic_cast<VListElement*>(child.get())) {
                list->set_provider(this);
                list->set_count(40);
            }
            attach(*child);
        }
    }

private:
    const Properties& properties_;
    std::u16string_view name_;
};

// Builds, lays out, paints and pokes one top-level node; a type the factory lacks ends the build.
void exercise(const Properties& properties, std::u16string_view name, RenderSurface& surface) {
    FuzzRows rows(properties, name);  // outlives the form's lists
    FormElement form;
    try {
        if (!form.reload(properties, name))
            __builtin_trap();  // every checked name is found
    } catch (const tavrin::NodeNotRegistered&) {
        return;
    } catch (const tavrin::NodeNotFound&) {
        return;  // a compound element without a part it requires
    }
    rows.attach(form);
    form.set_horizontal(0, 480);
    form.set_vertical(0, 640);
    form.life_cycle(0.05);
    form.paint_element(surface, {0, 0});
    form.mouse_button({240, 320, 0, true, false});
    form.mouse_move({250, 340, 20, true, false});
    form.mouse_button({250, 340, 40, false, false});
    for (const KeyCode key : {KeyCode::Down, KeyCode::Up, KeyCode::Enter}) {
        form.key_event({key, true, true});
        form.key_event({key, false, true});
    }
    form.life_cycle(1.0);
    form.set_horizontal(0, 480);
    form.set_vertical(0, 640);
    form.paint_element(surface, {0, 0});
}

void build_all(const std::uint8_t* data, std::size_t size, const SkinFile& file) {
    {
        std::ofstream out(device_folder() / "fuzz.skin", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Properties properties;
    if (!properties.load_skin(u"\\fuzz.skin", default_device_screen_params()))
        return;
    RenderSurface surface(Point{480, 640});
    for (const SkinFile::Named& n : file.named_nodes())
        exercise(properties, n.name, surface);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ORVANE_HEADLESS", "1", 1);
    std::string folder = (std::filesystem::temp_directory_path() / "orv-fuzz-skin-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        std::abort();
    device_folder() = folder;
    device_set_root(folder);
    set_standard_creators();
    register_standard_types();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20)
        return 0;
    const SkinFile file(ByteBuffer(data, static_cast<int>(size)));
    if (!file.ok())
        return 0;
    std::unordered_set<std::uint32_t> seen;
    for (const SkinFile::Named& n : file.named_nodes()) {
        const auto found = file.find_named_node(n.name);
        if (!found || found->offset != n.node.offset)
            __builtin_trap();  // a checked tree finds every name it holds
        walk(file, n.node, seen);
    }
    build_all(data, size, file);
    return 0;
}
