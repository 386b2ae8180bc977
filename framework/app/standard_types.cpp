/*
 * Keeps one fixed table of keywords with their creators and a flag for what this code has put into
 * the factory. Creators are filled in first, registration walks the table forwards, and
 * unregistration walks it backwards by the flags alone. The rollback after a failed registration
 * uses that same backward walk.
 */
#include "framework/app/standard_types.h"

#include <array>

#include "framework/skin/element.h"

namespace {

struct StandardType {
    std::u16string_view keyword;
    ElementCreator create;
    bool registered;
};

// Built on first use, so a creator can be handed in even during the static initialisation of
// another source file.
std::array<StandardType, 14>& standard_types() {
    static std::array<StandardType, 14> types{{
        {u"node", creator_of<Element>(), false},
        {u"text", nullptr, false},
        {u"color", nullptr, false},
        {u"image", nullptr, false},
        {u"edit", nullptr, false},
        {u"htable", nullptr, false},
        {u"vtable", nullptr, false},
        {u"button", nullptr, false},
        {u"vlist", nullptr, false},
        {u"multinode", nullptr, false},
        {u"progress", nullptr, false},
        {u"label_edit", nullptr, false},
        {u"clip", nullptr, false},
        {u"richtext", nullptr, false},
    }};
    return types;
}

}  // namespace

bool set_standard_creator(std::u16string_view keyword, ElementCreator creator) {
    for (StandardType& type : standard_types())
        if (type.keyword == keyword) {
            type.create = creator;
            return true;
        }
    return false;
}

void register_standard_types() {
    try {
        for (StandardType& type : standard_types()) {
            if (!type.create)
                continue;
            register_type(std::u16string(type.keyword), type.create);
            // Set only after register_type has returned, so the rollback passes over the keyword
            // that threw and leaves its existing entry alone.
            type.registered = true;
        }
    } catch (...) {
        unregister_standard_types();  // a keyword taken already: leave the factory as it was
        throw;
    }
}

void unregister_standard_types() {
    auto& types = standard_types();
    for (auto it = types.rbegin(); it != types.rend(); ++it)
        if (it->registered) {
            unregister_type(std::u16string(it->keyword));
            it->registered = false;
        }
}
