// A plain TCP connection to the test server, for what an HTTP client library will not send:
// bytes trickled one by one, bodies sent apart from their headers, broken framing.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace skarm::server::testing {

class RawConnection {
 public:
  explicit RawConnection(int port);
  // From another loopback address (127.0.0.0/8 is all loopback), as if from another client.
  RawConnection(int port, const char* from);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  // False once the server has closed its side (or the send failed).
  bool send(std::string_view bytes);
  // Everything that arrives until the server closes or nothing came for `quiet`.
  std::string readAll(std::chrono::milliseconds quiet);
  // One reply: its header and, by its Content-Length, its body; empty if none came in `wait`.
  std::string readReply(std::chrono::milliseconds wait);
  // True when the server closes the connection within `wait` (bytes it sends are dropped).
  bool closedWithin(std::chrono::milliseconds wait);
  void close();

 private:
  int fd_ = -1;
  std::string pending_;
};

// The status of a reply ("HTTP/1.1 429 ..." gives 429), 0 if there is none.
int statusOf(std::string_view reply);
// The body of a reply, after its blank line.
std::string bodyOf(std::string_view reply);
// How many replies a stream of bytes holds.
int replyCount(std::string_view bytes);

}  // namespace skarm::server::testing
