// Checks arbitrary bytes as a skin file; a file that passes is walked whole: every top-level
// node found by name, every node record reached, every attribute read and looked up by name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/archive.h"
#include "framework/skin/skin_file.h"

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

}  // namespace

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
    return 0;
}
