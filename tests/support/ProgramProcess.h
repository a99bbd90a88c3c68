#pragma once
// A program of ours started by a test: its standard output on a pipe, of which the test reads
// the first line (the address a service program prints when it listens).
#include <sys/types.h>
#include <unistd.h>

#include <string>

namespace corvinel::testing {

struct TProgramProcess {
  pid_t Pid = -1;         // -1 when it could not be started
  std::string FirstLine;  // without its LF
};

// Runs `command` through /bin/sh (write "exec PROGRAM ..." to keep one process).
inline TProgramProcess StartProgram(const std::string& command) {
  TProgramProcess p;
  int out[2];
  if (pipe(out) != 0) return p;
  p.Pid = fork();
  if (p.Pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char ch;
  while (p.Pid > 0 && read(out[0], &ch, 1) == 1 && ch != '\n') p.FirstLine += ch;
  close(out[0]);
  return p;
}

}  // namespace corvinel::testing
