#pragma once
// Answers no HTTP library writes on purpose (a reset, a held connection, a status line with a
// reason phrase of our choosing) need the connection's socket itself. The request handler runs on
// the thread that owns the connection, so the socket is found by its two addresses, used, and
// replaced by a harmless placeholder: the server library later closes the placeholder, never a
// socket it does not own.
#include <atomic>
#include <chrono>
#include <string>

namespace corvinel::tools {

// The server-side socket of the connection local port <-> remote address:port, or -1.
int FindConnection(int localPort, const std::string& remoteAddr, int remotePort);

// Gives the socket listening on local port localPort a longer queue of connections waiting to
// be taken (the server library compiles in a queue of 5; past it a client's connection waits a
// second for its retry). False when no such socket was found or the change was refused.
bool RaiseListenBacklog(int localPort, int backlog);

// Aborts the connection: the peer sees a reset (RST) before any answer.
void ResetConnection(int fd);

// Writes the bytes, ends the connection in order and waits a little for the peer to finish
// reading, so that the peer sees the whole answer.
void AnswerAndClose(int fd, const std::string& bytes);

// Holds the connection without answering until the peer goes away, the limit passes or stop is
// set; then closes it. True when the peer went away.
bool HoldThenClose(int fd, std::chrono::milliseconds limit, const std::atomic<bool>& stop);

}  // namespace corvinel::tools
