#pragma once
// The process-wide map from a skin type keyword to the creator of its element type. It is filled
// when the application starts and emptied when it ends.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class Element;

using ElementCreator = std::function<std::unique_ptr<Element>()>;

// tavrin::NodeAlreadyRegistered when the keyword is taken; the first creator stays.
void register_type(const std::u16string& keyword, ElementCreator creator);
// An absent keyword is ignored.
void unregister_type(const std::u16string& keyword);
// A new element for the caller; tavrin::NodeNotRegistered for an unknown keyword.
std::unique_ptr<Element> create_element(std::u16string_view keyword);
bool is_type_registered(std::u16string_view keyword);

// The creator of an element type with a default constructor.
template <class T>
ElementCreator creator_of() {
    return []() -> std::unique_ptr<Element> { return std::make_unique<T>(); };
}
