// A paid request whose screen is gone before its reply: the server has taken the payment, so
// the reply is still read, its prize stored as the screen would have stored it, and a short
// note left for the menu's next entry. The screen's routine keeps a LateReply while it waits;
// when the routine ends with its screen before the reply is handled, the request passes to
// the engine's LateReplies, which outlives every scene. One of the two handles a reply, never
// both.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/http/http_client.h"

namespace skarm {

// Stores what the reply grants and gives the menu's note for it ("" when there is none).
using LateHandler = std::function<std::u16string(Engine&, std::u16string reply)>;

class LateReplies : public EngineSystem {
 public:
  struct Pending {
    std::shared_ptr<const HttpRequest> request;
    LateHandler handle;
  };
  // Shared with the waiting routines, which may end while the engine is being torn down.
  using Queue = std::vector<Pending>;

  void onFrameStart(Engine& engine) override;
  std::weak_ptr<Queue> queue() const { return queue_; }
  size_t waiting() const { return queue_->size(); }

 private:
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

class LateReply {
 public:
  // Without a LateReplies in the engine a late reply goes unread, as it always did.
  LateReply(Engine& engine, std::shared_ptr<const HttpRequest> request, LateHandler handle);
  LateReply(LateReply&&) = delete;
  LateReply& operator=(LateReply&&) = delete;
  ~LateReply();
  // The screen's routine has the reply and handles it itself.
  void taken() { request_.reset(); }

 private:
  std::weak_ptr<LateReplies::Queue> queue_;
  std::shared_ptr<const HttpRequest> request_;
  LateHandler handle_;
};

// The menu's note for a prize: "You got Nilo!", "You got 300 coins!".
std::u16string gotNote(std::u16string_view what);

}  // namespace skarm
