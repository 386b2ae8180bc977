#pragma once
// The phone's state on the device console: "status" prints it all, one "name value" line each;
// "power", "memory", "phone", "connection", "bluetooth", "unread", "sound", "version" and "store"
// print one value without a new one and change it with one. "line" drives the telephony lines,
// "launches" reads the record of started phone programs.
#include "tools/devicectl/console.h"

extern const Verb STATUS_VERB;
extern const Verb POWER_VERB;
extern const Verb MEMORY_VERB;
extern const Verb PHONE_VERB;
extern const Verb CONNECTION_VERB;
extern const Verb BLUETOOTH_VERB;
extern const Verb UNREAD_VERB;
extern const Verb SOUND_VERB;
extern const Verb VERSION_VERB;
extern const Verb STORE_VERB;
extern const Verb LINE_VERB;
extern const Verb LAUNCHES_VERB;
