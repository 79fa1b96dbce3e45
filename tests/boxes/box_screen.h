// A box screen as the tests need it: an error panel with its label (hidden, with an old
// text), and the free box's and the big box's controllers pointing at it.
#pragma once

#include "boxes/box_big_open_logic.h"
#include "boxes/open_box_logic.h"
#include "platform/engine/engine.h"
#include "platform/ui/elements.h"

namespace skarm::test {

struct BoxScreen {
  Ref<Object> panel;
  Ref<Text> text;
  Ref<OpenBoxLogic> free;
  Ref<BoxBigOpenLogic> big;

  void build(Engine& engine) {
    Object& p = engine.createObject("PanelErrorBoxOpen");
    Text& t = engine.createObject("Text", &p).addComponent<Text>();
    t.text = u"old text";
    p.setActive(false);
    panel = p;
    text = t;
    OpenBoxLogic& f = engine.createObject("FreeBox").addComponent<OpenBoxLogic>();
    f.panelErrorBoxOpen = p;
    f.textPanel = t;
    free = f;
    BoxBigOpenLogic& b = engine.createObject("BigBox").addComponent<BoxBigOpenLogic>();
    b.panelErrorBoxOpen = p;
    b.textPanel = t;
    big = b;
  }
  bool panelShown() const { return panel && panel->activeSelf(); }
};

}  // namespace skarm::test
