// Raw bytes at the real HTTP server on loopback, one connection each, with the game's
// endpoints behind it: framing, header and body limits, the early refusals. Every
// connection ends with a reply or a close; one that hangs is a libFuzzer timeout.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "core/settings.h"
#include "fuzz_target.h"
#include "server/clock.h"
#include "server/http_front.h"
#include "server/log.h"
#include "server/sqlite_account_store.h"

using namespace skarm;
using namespace skarm::server;

namespace {

struct Served {
  std::unique_ptr<SqliteAccountStore> store;
  SystemClock clock;
  Policy policy = Policy::defaults();
  std::unique_ptr<GameService> service;
  std::unique_ptr<HttpFront> front;
  std::thread serving;
};

int serverPort() {
  static int port = [] {
    setLogQuiet(true);
    auto* s = new Served;
    s->policy.requestsPerSecond = 0;
    s->policy.accountRequestsPerSecond = 0;
    s->policy.createsPerHour = 0;
    s->policy.httpThreads = 4;
    std::string error;
    s->store = SqliteAccountStore::open((skarm::fuzz::scratchDir("http") / "accounts.db").string(), error);
    if (!s->store) skarm::fuzz::broken(error.c_str());
    s->service = std::make_unique<GameService>(*s->store, s->policy, Settings::defaults(), s->clock);
    s->front = std::make_unique<HttpFront>(*s->service);
    if (!s->front->bind("127.0.0.1", 0, error)) skarm::fuzz::broken(error.c_str());
    s->serving = std::thread([s] { s->front->serve(); });
    s->serving.detach();
    return s->front->port();
  }();
  return port;
}

// A connection from one of 250 loopback addresses. The server closes first, so each
// connection leaves its pair of ports waiting a minute before the kernel reuses it; a
// thousand connections a second from one address run out of pairs. -1 if none could be had
// (the machine's ports, not the server).
int connectToServer(int port) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // The port is then picked at connect(), knowing the server's side of the pair.
    setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + (counter++ % 250));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      return fd;
    ::close(fd);
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = connectToServer(serverPort());
  if (fd < 0) return 0;
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server refused and closed: fine
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  // The server closes after its last reply, since the client has nothing more to say; the
  // request deadline bounds it all. 20 s without a close is a hang.
  char buffer[4096];
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                            std::chrono::steady_clock::now());
    if (left.count() <= 0) skarm::fuzz::broken("the server kept a finished connection open");
    pollfd p{fd, POLLIN, 0};
    // libFuzzer's own timer interrupts the wait now and then; that is no answer yet.
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) skarm::fuzz::broken("the server kept a finished connection open");
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
    SKARM_FUZZ_CHECK(got.size() < (1u << 20));  // a reply never grows past its request's bounds
  }
  ::close(fd);
  return 0;
}
