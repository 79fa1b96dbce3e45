/*
 * Speaks raw bytes over one IPv4 loopback socket and picks HTTP/1.x replies out of what comes
 * back. The constructor connects or leaves fd_ at -1, and the other methods treat a negative fd_
 * as a closed connection. readReply keeps bytes past the reply it returns in pending_, and the
 * next readReply or readAll starts from them. The free functions work on the text of replies
 * already read.
 */
#include "raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace skarm::server::testing {

using Clock = std::chrono::steady_clock;

RawConnection::RawConnection(int port) : RawConnection(port, nullptr) {}

RawConnection::RawConnection(int port, const char* from) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ >= 0 && from) {
    // The source port stays 0, so the kernel picks one; only the address is fixed. A bad address
    // or failed bind closes the socket, which also skips the connect below.
    sockaddr_in source{};
    source.sin_family = AF_INET;
    if (inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
      close();
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) close();
  int yes = 1;
  // Without this, small sends could be held back and merged, and a test that trickles bytes would
  // not control when they leave.
  if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

RawConnection::~RawConnection() { close(); }

void RawConnection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RawConnection::send(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed peer into an error return instead of a SIGPIPE that would end the test program.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return fd_ >= 0;
}

std::string RawConnection::readAll(std::chrono::milliseconds quiet) {
  std::string got = std::move(pending_);
  pending_.clear();
  char buffer[4096];
  while (fd_ >= 0) {
    pollfd p{fd_, POLLIN, 0};
    // The quiet time starts afresh after each chunk, unlike the fixed deadlines of readReply and
    // closedWithin.
    if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

std::string RawConnection::readReply(std::chrono::milliseconds wait) {
  const auto until = Clock::now() + wait;
  char buffer[4096];
  while (fd_ >= 0) {
    const size_t end = pending_.find("\r\n\r\n");
    if (end != std::string::npos) {
      size_t length = 0;
      const size_t at = pending_.find("Content-Length: ");
      // The value starts 16 characters on, after "Content-Length: ", and only a match before the
      // blank line counts. With the blank line at 40 and a length of 5, the reply is 40 + 4 + 5 =
      // 49 bytes.
      if (at != std::string::npos && at < end) length = std::strtoul(pending_.c_str() + at + 16, nullptr, 10);
      if (pending_.size() >= end + 4 + length) {
        std::string reply = pending_.substr(0, end + 4 + length);
        pending_.erase(0, end + 4 + length);
        return reply;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    pending_.append(buffer, static_cast<size_t>(n));
  }
  return {};
}

bool RawConnection::closedWithin(std::chrono::milliseconds wait) {
  const auto until = Clock::now() + wait;
  char buffer[4096];
  while (fd_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    // Both an orderly close (0) and an error such as a reset (-1) count as closed.
    if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
  }
  return true;
}

int statusOf(std::string_view reply) {
  // The status ends at character 12: "HTTP/1.1 " is 9 long, then three digits.
  if (reply.rfind("HTTP/1.", 0) != 0 || reply.size() < 12) return 0;
  return std::atoi(std::string(reply.substr(9, 3)).c_str());
}

std::string bodyOf(std::string_view reply) {
  const size_t end = reply.find("\r\n\r\n");
  return end == std::string_view::npos ? std::string() : std::string(reply.substr(end + 4));
}

int replyCount(std::string_view bytes) {
  int count = 0;
  for (size_t at = bytes.find("HTTP/1."); at != std::string_view::npos; at = bytes.find("HTTP/1.", at + 1)) ++count;
  return count;
}

}  // namespace skarm::server::testing
