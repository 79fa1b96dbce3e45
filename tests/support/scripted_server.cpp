/*
 * Answers HTTP requests on loopback from per-path reply lists, on threads other than the test's.
 * The handler chooses the reply and records the request under mutex_, wakes whoever waits for
 * arrivals, then sits out a hold before it answers. The scripts, their use counts, the record and
 * the hold flag are shared through that mutex. A non-null server_ means running, and port_ keeps
 * the bound port, so a later start() returns to it.
 */
#include "tests/support/scripted_server.h"

#include <httplib.h>

#include <stdexcept>

namespace skarm::test {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hex digits after it is kept as it stands: "%41" gives 'A' (4 * 16 + 1 = 65),
// while "%4" and "%zz" pass through unchanged.
std::string urlDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> decodeForm(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  size_t begin = 0;
  // With "a=1&" the last pass starts at 4, the body's size, finds an empty part and moves begin to
  // 5, which ends the loop.
  while (begin <= body.size() && !body.empty()) {
    size_t end = body.find('&', begin);
    if (end == std::string::npos) end = body.size();
    const std::string part = body.substr(begin, end - begin);
    if (!part.empty()) {
      // Split at the first '=' and before decoding, so "a=b=c" gives the value "b=c" and an
      // encoded %3D cannot split a field.
      const size_t eq = part.find('=');
      if (eq == std::string::npos) fields.emplace_back(urlDecode(part), "");
      else fields.emplace_back(urlDecode(part.substr(0, eq)), urlDecode(part.substr(eq + 1)));
    }
    begin = end + 1;
  }
  return fields;
}

std::string ReceivedRequest::field(const std::string& name) const {
  for (const auto& [key, value] : fields)
    if (key == name) return value;
  return "";
}

std::vector<std::string> ReceivedRequest::fieldNames() const {
  std::vector<std::string> names;
  for (const auto& field : fields) names.push_back(field.first);
  return names;
}

ScriptedServer::ScriptedServer(int port) : port_(port) { start(); }

ScriptedServer::~ScriptedServer() { stop(); }

bool ScriptedServer::running() const { return server_ != nullptr; }

std::string ScriptedServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void ScriptedServer::start() {
  if (server_) return;
  server_ = std::make_unique<httplib::Server>();
  server_->set_tcp_nodelay(true);
  // One request per connection: a kept-alive connection would hold stop() for its timeout.
  server_->set_keep_alive_max_count(1);
  auto answer = [this](const httplib::Request& req, httplib::Response& res) {
    ReceivedRequest received{req.method, req.path, {}, req.body};
    if (req.method == "POST") received.fields = decodeForm(req.body);
    bool scripted = false;
    std::string reply;
    {
      std::lock_guard lock(mutex_);
      reply = nextReply(req.path, scripted);
      requests_.push_back(std::move(received));
    }
    arrived_.notify_all();
    {
      // The wait gives the mutex up, so other requests can still be recorded during a hold. The
      // reply was chosen before it, so a script set meanwhile does not change this answer.
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, std::chrono::seconds(10), [this] { return !holding_; });
    }
    // A scripted "" is still a success; only a path with no replies to give is a 404.
    if (!scripted) res.status = 404;
    res.set_content(reply, "text/plain; charset=utf-8");
  };
  server_->Get(".*", answer);
  server_->Post(".*", answer);
  if (port_ == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else if (!server_->bind_to_port("127.0.0.1", port_)) {
    server_.reset();
    throw std::runtime_error("scripted server: port " + std::to_string(port_) + " is taken");
  }
  if (port_ <= 0) {
    server_.reset();
    throw std::runtime_error("scripted server: no free port on 127.0.0.1");
  }
  thread_ = std::thread([this] { listen(); });
  // stop() only reaches a server that has begun listening; wait for that here.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running() && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ScriptedServer::listen() { server_->listen_after_bind(); }

void ScriptedServer::holdReplies(bool hold) {
  {
    std::lock_guard lock(mutex_);
    holding_ = hold;
  }
  released_.notify_all();
}

void ScriptedServer::stop() {
  if (!server_) return;
  // A held answer would keep its connection, and the stop, waiting.
  holdReplies(false);
  // The listening thread uses server_, so it must be joined before the server is destroyed.
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

void ScriptedServer::script(const std::string& path, std::vector<std::string> replies) {
  std::lock_guard lock(mutex_);
  scripts_[path] = std::move(replies);
  used_[path] = 0;
}

// The caller must hold mutex_. With two replies the indices run 0, 1, 1 and so on: the count keeps
// growing, but min() stops at the last.
std::string ScriptedServer::nextReply(const std::string& path, bool& scripted) {
  auto it = scripts_.find(path);
  if (it == scripts_.end() || it->second.empty()) return "";
  scripted = true;
  size_t& used = used_[path];
  const std::string& reply = it->second[std::min(used, it->second.size() - 1)];
  ++used;
  return reply;
}

std::vector<ReceivedRequest> ScriptedServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<ReceivedRequest> ScriptedServer::requestsTo(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<ReceivedRequest> out;
  for (const auto& r : requests_)
    if (r.path == path) out.push_back(r);
  return out;
}

std::vector<ReceivedRequest> ScriptedServer::waitForRequests(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // On timeout the record is still returned, perhaps shorter than `count`. Requests from before a
  // stop() count too, and each counts on arrival, before its answer is sent.
  arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
  return requests_;
}

}  // namespace skarm::test
