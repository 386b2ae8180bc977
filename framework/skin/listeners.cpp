/*
 * Ties a listener's subscription to its lifetime; the Properties must outlive it.
 */
#include "framework/skin/listeners.h"

#include "framework/skin/properties.h"

SkinListener::SkinListener(Properties& subscribed_to) : properties(&subscribed_to) { properties->subscribe(this); }

SkinListener::~SkinListener() { properties->unsubscribe(this); }
