#include "tools/service/RawConnection.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace corvinel::tools {

namespace {

// Address and port of a socket address, "" when it is no internet address.
std::string AddressText(const sockaddr_storage& a, int& port) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    port = ntohs(v4.sin_port);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
  } else if (a.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    port = ntohs(v6.sin6_port);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
  } else {
    port = -1;
  }
  return text;
}

// Puts /dev/null where the socket was: the socket closes now, the descriptor number stays valid
// for its owner, and whatever the owner still sends fails without a signal.
void Detach(int fd) {
  int placeholder = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (placeholder < 0) {
    shutdown(fd, SHUT_RDWR);
    return;
  }
  dup2(placeholder, fd);
  close(placeholder);
}

// Waits until the peer has closed its side (reading and dropping anything it still sends).
bool WaitForPeerClose(int fd, std::chrono::milliseconds limit, const std::atomic<bool>* stop) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char sink[4096];
  while (std::chrono::steady_clock::now() < deadline && !(stop && *stop)) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    int n = poll(&p, 1, 50);
    if (n < 0) return true;
    if (n == 0) continue;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    ssize_t got = recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
      return true;
  }
  return false;
}

}  // namespace

namespace {

// The first socket of this process bound to local port localPort for which match(fd) holds, or
// -1.
template <class Match>
int FindSocket(int localPort, Match match) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || fd == dirfd(dir)) continue;
    sockaddr_storage local{};
    socklen_t len = sizeof local;
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
    int port = -1;
    AddressText(local, port);
    if (port == localPort && match(static_cast<int>(fd))) {
      found = static_cast<int>(fd);
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

int FindConnection(int localPort, const std::string& remoteAddr, int remotePort) {
  return FindSocket(localPort, [&](int fd) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return false;
    int port = -1;
    const std::string addr = AddressText(peer, port);
    return port == remotePort && addr == remoteAddr;
  });
}

bool RaiseListenBacklog(int localPort, int backlog) {
  const int fd = FindSocket(localPort, [](int candidate) {
    int listening = 0;
    socklen_t len = sizeof listening;
    return getsockopt(candidate, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) == 0 &&
           listening != 0;
  });
  // Listening again on a listening socket only sets its backlog.
  return fd >= 0 && listen(fd, backlog) == 0;
}

void ResetConnection(int fd) {
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  Detach(fd);
}

void AnswerAndClose(int fd, const std::string& bytes) {
  std::string_view rest = bytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!rest.empty() && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = send(fd, rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<size_t>(n));
  }
  shutdown(fd, SHUT_WR);
  // Closing with unread input would reset the connection and could drop the answer on its way.
  WaitForPeerClose(fd, std::chrono::seconds(2), nullptr);
  Detach(fd);
}

bool HoldThenClose(int fd, std::chrono::milliseconds limit, const std::atomic<bool>& stop) {
  bool gone = WaitForPeerClose(fd, limit, &stop);
  Detach(fd);
  return gone;
}

}  // namespace corvinel::tools
