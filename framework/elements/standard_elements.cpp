/*
 * Binds each skin type name to a creator for the class that implements it, one call per name. The
 * pairs go to the registration declared in standard_types.h, which is why the header of every
 * class named below is included here; table_element.h supplies two of them, the row and the
 * column.
 */
#include "framework/elements/standard_elements.h"

#include "framework/app/standard_types.h"
#include "framework/elements/button_element.h"
#include "framework/elements/clip_element.h"
#include "framework/elements/color_element.h"
#include "framework/elements/edit_element.h"
#include "framework/elements/image_element.h"
#include "framework/elements/label_edit_element.h"
#include "framework/elements/multinode_element.h"
#include "framework/elements/progress_element.h"
#include "framework/elements/rich_text_element.h"
#include "framework/elements/table_element.h"
#include "framework/elements/text_element.h"
#include "framework/elements/vlist_element.h"

// A new element type needs its header above and a pair here; without the pair its class still
// compiles, but its name gets no creator from this function.
void set_standard_creators() {
    set_standard_creator(u"text", creator_of<TextElement>());
    set_standard_creator(u"color", creator_of<ColorElement>());
    set_standard_creator(u"image", creator_of<ImageElement>());
    set_standard_creator(u"htable", creator_of<HTableElement>());
    set_standard_creator(u"vtable", creator_of<VTableElement>());
    set_standard_creator(u"button", creator_of<ButtonElement>());
    set_standard_creator(u"multinode", creator_of<MultiNodeElement>());
    set_standard_creator(u"progress", creator_of<ProgressElement>());
    set_standard_creator(u"clip", creator_of<ClipElement>());
    set_standard_creator(u"edit", creator_of<EditElement>());
    set_standard_creator(u"label_edit", creator_of<LabelEditElement>());
    set_standard_creator(u"vlist", creator_of<VListElement>());
    set_standard_creator(u"richtext", creator_of<RichTextElement>());
}
