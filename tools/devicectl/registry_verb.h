#pragma once
// "devicectl reg get|set|delete|list": the device registry.
#include "tools/devicectl/console.h"

extern const Verb REGISTRY_VERB;
