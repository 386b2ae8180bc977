#pragma once
// A contact's photo fitted into a skin frame picture, shared by the contact icon, the contact
// card and the contact list. The frame says per pixel what shows: its transparent key stays
// transparent, a marked pixel lets the photo through, any other pixel is drawn as it is.
#include "framework/graphics/picture.h"

Picture compose_contact_photo(const Picture& frame, const Picture& photo);
