/*
 * Turns each frame's touches and typed input into calls on UI handlers. A touch that begins is
 * matched against the graphics in reverse draw order, and the handler objects found then are kept
 * per finger in presses_; moves and the release go to those objects, not to whatever lies under
 * the finger later. Typing goes to the one focused field, before the frame's touches can move the
 * focus.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/engine/object.h"
#include "platform/ui/rect_transform.h"

namespace skarm {

namespace {

// Adds an object's own graphics before its children's, so children draw over their parent and
// later siblings over earlier ones.
void collectGraphics(Object& object, std::vector<Graphic*>& out) {
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) out.push_back(g);
  for (const auto& child : object.children()) collectGraphics(*child, out);
}

void collectCanvases(Object& object, std::vector<Canvas*>& out) {
  if (!object.activeInHierarchy()) return;
  if (auto* c = object.getComponent<Canvas>(); c && c->isActiveAndEnabled()) {
    out.push_back(c);
    return;  // nested canvases draw as part of their parent
  }
  for (const auto& child : object.children()) collectCanvases(*child, out);
}

// The first active handler of kind H on the object or its ancestors.
template <class H>
Object* findHandler(Object* start, H** handler) {
  // Walks upwards, so a touch on a button's label finds the button above it.
  for (Object* o = start; o; o = o->parent()) {
    for (const auto& c : o->components()) {
      if (auto* h = dynamic_cast<H*>(c.get()); h && c->isActiveAndEnabled()) {
        if (handler) *handler = h;
        return o;
      }
    }
  }
  return nullptr;
}

// Looks on this object only, without climbing; used once a press has settled its objects, and
// returns null if the object is gone or its handler is disabled.
template <class H>
H* handlerOn(Object* object) {
  if (!object) return nullptr;
  for (const auto& c : object->components())
    if (auto* h = dynamic_cast<H*>(c.get()); h && c->isActiveAndEnabled()) return h;
  return nullptr;
}

}  // namespace

std::vector<Graphic*> uiDrawOrder(const Engine& engine) {
  std::vector<Canvas*> canvases;
  for (Object* root : engine.roots()) collectCanvases(*root, canvases);
  // A stable sort: canvases with equal sortOrder keep the order in which the scene lists them.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<Graphic*> out;
  for (Canvas* c : canvases) collectGraphics(c->object(), out);
  return out;
}

Graphic* UiEventSystem::raycast(const Engine& engine, Vec2 screenPoint) const {
  const auto graphics = uiDrawOrder(engine);
  // Back to front through the draw order, so the first match is the topmost graphic.
  for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
    Graphic* g = *it;
    if (!g->raycastTarget) continue;
    auto* rt = g->object().getComponent<RectTransform>();
    if (rt && rt->screenRect().contains(screenPoint)) return g;
  }
  return nullptr;
}

void UiEventSystem::focus(InputField* field) {
  InputField* old = focused_.get();
  // Focusing the same field again is no change and does not run its onEndEdit handlers.
  if (old == field) return;
  if (old) {
    old->focused = false;
    // Iterates over a copy, so a handler may change the field's own list.
    auto handlers = old->onEndEdit;
    for (auto& h : handlers)
      if (h) h(old->text());
  }
  focused_ = field;
  if (field) field->focused = true;
}

void UiEventSystem::onSceneLoaded(Engine&) {
  presses_.clear();
  focused_ = nullptr;
  pressedOverUi_ = false;
}

void UiEventSystem::onInput(Engine& engine) {
  Input& input = engine.input();
  if (InputField* field = focused_.get()) {
    // A field that was disabled or hidden while focused ends its edit here, and this frame's
    // typing is dropped.
    if (!field->isActiveAndEnabled()) {
      focus(nullptr);
    } else {
      // Backspaces come before the typed text, whatever order they were pressed in within the
      // frame.
      for (int i = 0; i < input.backspacesThisFrame(); ++i) field->backspace();
      if (!input.typedText().empty()) field->appendText(input.typedText());
    }
  }
  for (int i = 0; i < input.touchCount(); ++i) handleTouch(engine, input.getTouch(i), i == 0);
}

void UiEventSystem::handleTouch(Engine& engine, const Touch& touch, bool first) {
  // Creates the entry on a finger's first event; pressEnded erases it.
  Press& press = presses_[touch.fingerId];
  PointerEventData& event = press.event;
  event.pointerId = touch.fingerId;
  event.position = touch.position;
  event.delta = touch.deltaPosition;

  switch (touch.phase) {
    case TouchPhase::Began: pressBegan(engine, touch, first, press); break;
    case TouchPhase::Moved: {
      if (auto* drag = handlerOn<DragHandler>(press.dragObject.get())) drag->onDrag(event);
      break;
    }
    case TouchPhase::Stationary: break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled: pressEnded(engine, touch, first, press); break;
  }
}

void UiEventSystem::pressBegan(Engine& engine, const Touch& touch, bool first, Press& press) {
  PointerEventData& event = press.event;
  event.pressPosition = touch.position;
  event.delta = {0, 0};
  Graphic* hit = raycast(engine, touch.position);
  // Only the first touch in the list decides this flag; other fingers leave it alone.
  if (first) pressedOverUi_ = hit != nullptr;
  Object* target = hit ? &hit->object() : nullptr;
  PointerDownHandler* down = nullptr;
  Object* downObject = findHandler<PointerDownHandler>(target, &down);
  Object* clickObject = findHandler<PointerClickHandler>(target, nullptr);
  // The release goes to the object that took the press, or to the click object when nothing
  // handles pointer-down.
  press.pressObject = downObject ? downObject : clickObject;
  press.clickObject = clickObject;
  press.dragObject = findHandler<DragHandler>(target, nullptr);
  // A press anywhere but on an input field ends the current edit, before the pressed element hears
  // of it.
  if (!clickObject || !handlerOn<InputField>(clickObject)) focus(nullptr);
  if (down) down->onPointerDown(event);
}

void UiEventSystem::pressEnded(Engine& engine, const Touch& touch, bool first, Press& press) {
  // Copies, because the erase below destroys the entry they come from.
  const PointerEventData ended = press.event;
  const Ref<Object> pressObject = press.pressObject;
  const Ref<Object> clickObject = press.clickObject;
  presses_.erase(touch.fingerId);  // handlers below may start new presses; `press` is gone from here on
  if (first) pressedOverUi_ = false;
  if (auto* up = handlerOn<PointerUpHandler>(pressObject.get())) up->onPointerUp(ended);
  // A canceled touch still gets its pointer-up, so a held button is released, but never a click.
  if (Object* clicked = clickObject.get(); clicked && touch.phase == TouchPhase::Ended) {
    Graphic* hit = raycast(engine, touch.position);
    // Compares handler objects rather than graphics: pressing a button's label and releasing on
    // its background is still a click, while sliding off the button is not.
    Object* releasedOn = findHandler<PointerClickHandler>(hit ? &hit->object() : nullptr, nullptr);
    if (releasedOn == clicked)
      if (auto* click = handlerOn<PointerClickHandler>(clicked)) click->onPointerClick(ended);
  }
}

}  // namespace skarm
