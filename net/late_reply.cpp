/*
 * Passes a request from a routine that ended early to a queue, from which finished requests are
 * taken and handled at the start of a frame. The destructor of LateReply makes the handover unless
 * taken() has cleared the request.
 */
#include "net/late_reply.h"

#include <utility>

#include "platform/ui/banner_note.h"

namespace skarm {

void LateReplies::onFrameStart(Engine& engine) {
  // Taken out before any is handled, so nothing a handler does can move the queue under the loop.
  Queue done;
  // erase() gives the next position, so the iterator is stepped only past a request still waiting.
  // An entry with a null request counts as done and is handled with empty text.
  for (auto it = queue_->begin(); it != queue_->end();) {
    if (it->request && !it->request->done()) {
      ++it;
      continue;
    }
    done.push_back(std::move(*it));
    it = queue_->erase(it);
  }
  for (Pending& p : done) {
    const std::u16string note = p.handle(engine, p.request ? p.request->text() : std::u16string());
    if (!note.empty()) leaveMenuBanner(note);
  }
}

LateReply::LateReply(Engine& engine, std::shared_ptr<const HttpRequest> request, LateHandler handle)
    : request_(std::move(request)), handle_(std::move(handle)) {
  if (const LateReplies* late = engine.system<LateReplies>()) queue_ = late->queue();
}

LateReply::~LateReply() {
  if (!request_) return;
  if (auto queue = queue_.lock()) queue->push_back({std::move(request_), std::move(handle_)});
}

std::u16string gotNote(std::u16string_view what) { return u"You got " + std::u16string(what) + u"!"; }

}  // namespace skarm
