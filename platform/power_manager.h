#pragma once
// The power manager of the device: the power state ("on", "unattended", "suspended"), the
// unattended-mode request and the programs that asked for power broadcasts in their message
// queues. Its state lives in .system/power, shared by every process of the device; the device
// console turns the power off and on.
#include <string>

#include "platform/types.h"

// Broadcast messages and the flags of a power state.
constexpr DWORD PBT_TRANSITION = 0x00000001;
constexpr DWORD POWER_NOTIFY_ALL = 0xFFFFFFFFu;
constexpr DWORD POWER_STATE_ON = 0x00010000;
constexpr DWORD POWER_STATE_SUSPEND = 0x00200000;
constexpr DWORD POWER_STATE_UNATTENDED = 0x00400000;

// PowerPolicyNotify messages.
constexpr DWORD PPN_UNATTENDEDMODE = 3;

// What a registered queue receives, little-endian: Message, Flags, Length (bytes of the name,
// its terminating zero included), then the UTF-16 name of the new state.
constexpr DWORD POWER_BROADCAST_HEADER_BYTES = 12;

// Registers a message queue (a handle opened by name) for the broadcasts named by flags; the
// registration lasts until StopPowerNotifications or the end of this process. 0 on failure.
HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags);
BOOL StopPowerNotifications(HANDLE notifications);
// PPN_UNATTENDEDMODE with 1 asks for unattended mode, with 0 releases the request; the last call
// of any program wins. Releasing it while the device is "unattended" suspends the device.
BOOL PowerPolicyNotify(DWORD message, DWORD data);

// The device side.
enum class PowerState { On, Unattended, Suspended };
const char* power_state_name(PowerState state);
PowerState power_state();
bool power_unattended_requested();
// The power button: "unattended" while unattended mode is asked for, else "suspended"; each
// change is broadcast. False when the state cannot be stored.
bool power_off();
bool power_on();
