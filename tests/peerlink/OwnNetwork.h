// A network of the test's own: InOwnNetwork runs a body in a forked child
// in new user and network namespaces with its loopback up, so that fixed
// ports (the connector's 32521 to 57609) are free and nothing outside sees
// them. The child's exit code is the body's answer; 77 when the namespaces
// cannot be made here (the test then skips). InOwnNetworkCaught also keeps
// what the child writes to its standard output, for the tests that exec a
// peer program and compare its report.
#pragma once

#include <net/if.h>
#include <sched.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

const int kNoOwnNetwork = 77;

template <class Body>
int InOwnNetwork(Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) _exit(kNoOwnNetwork);
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request = {};
    strcpy(request.ifr_name, "lo");
    if (s < 0 || ioctl(s, SIOCGIFFLAGS, &request) != 0) _exit(kNoOwnNetwork);
    request.ifr_flags |= IFF_UP;
    if (ioctl(s, SIOCSIFFLAGS, &request) != 0) _exit(kNoOwnNetwork);
    close(s);
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// InOwnNetwork with the child's standard output read into `output` (the
// whole of it, up to the child's end).
template <class Body>
int InOwnNetworkCaught(Body body, std::string& output) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const int code = InOwnNetwork([&] {
    dup2(out[1], 1);
    close(out[0]);
    return body();
  });
  close(out[1]);
  char chunk[512];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) output.append(chunk, (size_t)n);
  close(out[0]);
  return code;
}
