#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/engine/object.h"
#include "platform/ui/rect_transform.h"

namespace skarm {

namespace {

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
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<Graphic*> out;
  for (Canvas* c : canvases) collectGraphics(c->object(), out);
  return out;
}

Graphic* UiEventSystem::raycast(const Engine& engine, Vec2 screenPoint) const {
  const auto graphics = uiDrawOrder(engine);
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
  if (old == field) return;
  if (old) {
    old->focused = false;
    auto handlers = old->onEndEdit;
    for (auto& h : handlers)
      if (h) h(old->text());
  }
  focused_ = field;
  if (field) field->focused = true;
}

void UiEventSystem::onSceneLoaded(Engine&) {
  pressObject_ = nullptr;
  dragObject_ = nullptr;
  clickObject_ = nullptr;
  focused_ = nullptr;
  pressedOverUi_ = false;
}

void UiEventSystem::onInput(Engine& engine) {
  Input& input = engine.input();
  if (InputField* field = focused_.get()) {
    if (!field->isActiveAndEnabled()) {
      focus(nullptr);
    } else {
      for (int i = 0; i < input.backspacesThisFrame(); ++i) field->backspace();
      if (!input.typedText().empty()) field->appendText(input.typedText());
    }
  }
  if (input.touchCount() == 0) return;
  const Touch& touch = input.getTouch(0);
  event_.pointerId = touch.fingerId;
  event_.position = touch.position;
  event_.delta = touch.deltaPosition;

  switch (touch.phase) {
    case TouchPhase::Began: {
      event_.pressPosition = touch.position;
      event_.delta = {0, 0};
      Graphic* hit = raycast(engine, touch.position);
      pressedOverUi_ = hit != nullptr;
      Object* target = hit ? &hit->object() : nullptr;
      PointerDownHandler* down = nullptr;
      Object* downObject = findHandler<PointerDownHandler>(target, &down);
      Object* clickObject = findHandler<PointerClickHandler>(target, nullptr);
      Object* dragObject = findHandler<DragHandler>(target, nullptr);
      pressObject_ = downObject ? downObject : clickObject;
      clickObject_ = clickObject;
      dragObject_ = dragObject;
      if (!clickObject || !handlerOn<InputField>(clickObject)) focus(nullptr);
      if (down) down->onPointerDown(event_);
      break;
    }
    case TouchPhase::Moved: {
      if (auto* drag = handlerOn<DragHandler>(dragObject_.get())) drag->onDrag(event_);
      break;
    }
    case TouchPhase::Stationary:
      break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled: {
      if (auto* up = handlerOn<PointerUpHandler>(pressObject_.get())) up->onPointerUp(event_);
      if (Object* clickObject = clickObject_.get(); clickObject && touch.phase == TouchPhase::Ended) {
        Graphic* hit = raycast(engine, touch.position);
        Object* releasedOn = findHandler<PointerClickHandler>(hit ? &hit->object() : nullptr, nullptr);
        if (releasedOn == clickObject)
          if (auto* click = handlerOn<PointerClickHandler>(clickObject)) click->onPointerClick(event_);
      }
      pressObject_ = nullptr;
      clickObject_ = nullptr;
      dragObject_ = nullptr;
      pressedOverUi_ = false;
      break;
    }
  }
}

}  // namespace skarm
