#include "framework/skin/element_factory.h"

#include <map>
#include <utility>

#include "framework/skin/element.h"
#include "framework/skin/skin_errors.h"

namespace {

// Ordered by wide-string comparison; written only at application start and end.
std::map<std::u16string, ElementCreator, std::less<>>& creators() {
    // Constructed on the first call, so a registration made during static initialisation still
    // finds a ready map.
    static std::map<std::u16string, ElementCreator, std::less<>> map;
    return map;
}

}  // namespace

void register_type(const std::u16string& keyword, ElementCreator creator) {
    if (!creators().emplace(keyword, std::move(creator)).second)
        throw tavrin::NodeAlreadyRegistered{keyword};
}

void unregister_type(const std::u16string& keyword) { creators().erase(keyword); }

std::unique_ptr<Element> create_element(std::u16string_view keyword) {
    const auto it = creators().find(keyword);
    if (it == creators().end())
        throw tavrin::NodeNotRegistered{std::u16string(keyword)};
    return it->second();
}

bool is_type_registered(std::u16string_view keyword) { return creators().find(keyword) != creators().end(); }
