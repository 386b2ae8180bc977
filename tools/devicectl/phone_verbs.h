#pragma once
// The phone's state on the device console: "status" prints it all, one "name value" line each;
// "power", "memory", "phone", "connection", "bluetooth", "unread", "sound", "version" and "store"
// print one value without a new one and change it with one. "line" drives the telephony lines,
// "launches" reads the record of started phone programs.
#include "tools/devicectl/console.h"

extern const Verb kStatusVerb;
extern const Verb kPowerVerb;
extern const Verb kMemoryVerb;
extern const Verb kPhoneVerb;
extern const Verb kConnectionVerb;
extern const Verb kBluetoothVerb;
extern const Verb kUnreadVerb;
extern const Verb kSoundVerb;
extern const Verb kVersionVerb;
extern const Verb kStoreVerb;
extern const Verb kLineVerb;
extern const Verb kLaunchesVerb;
