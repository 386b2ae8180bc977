#pragma once
// The record carried by the event bus: what happened or is asked for, with its few values. It
// is built on the sender's stack and handed to ShellServices::notify_all.
#include <cstdint>
#include <string>
#include <vector>

struct ServiceEventPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct ServiceEvent {
    std::uint8_t open_plus_menu = 0;
    std::uint8_t layout_changed = 0;
    std::uint8_t catalog_picked = 0;
    std::uint8_t catalog_changed = 0;
    std::uint8_t status_refresh = 0;
    std::uint8_t lockup_requested = 0;
    std::uint8_t tasks_changed = 0;
    std::uint8_t contacts_changed = 0;
    std::uint8_t open_task_list = 0;
    std::uint8_t open_contact = 0;
    std::uint8_t contacts_picked = 0;
    std::uint8_t lock_changed = 0;
    std::uint8_t open_profile_menu = 0;
    // "link" or "setting" with catalog_picked, "contact" with contacts_picked.
    std::u16string key;
    // The centre of the clicked home-page icon, in screen pixels.
    ServiceEventPoint point;
    std::vector<std::int32_t> contact_ids;
    std::vector<std::u16string> picked_keys;
    std::int32_t contact_id = 0;
};
