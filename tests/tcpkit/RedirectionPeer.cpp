// The target process of the hand-over tests: it allows redirection as its
// first argument says, writes "ready" on standard output and serves until
// it has answered over a taken connection (its exit code says how it went).
//   worker  two streams under "WORKER" and "worker" take any offer; "hello" -> "world"
//   picky   one stream under "picky" lets the first offer pass, takes the second; "second" -> "taken"
//   slow    one stream under "slow" takes an offer after a second's pause; "slow" -> "late"
//   idle    one stream under its second argument, until it is killed
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "RedirectionPeer.h"

namespace {

void SayReady() {
  fputs("ready\n", stdout);
  fflush(stdout);
}

int Worker() {
  FakeStream first, second;
  auto take = [](FakeStream& s) { s.Taken = handover::TakeOffered(s); };
  first.Offered = take;
  second.Offered = take;
  handover::Allow(first, "WORKER");
  handover::Allow(second, "worker");
  if (!first.GetRedirectionWindow() || !second.GetRedirectionWindow()) return 1;
  SayReady();
  if (!Pump([&] { return first.Taken != INVALID_SOCKET || second.Taken != INVALID_SOCKET; })) return 2;
  const SOCKET taken = first.Taken != INVALID_SOCKET ? first.Taken : second.Taken;
  return Answer(taken, "hello", "world") ? 0 : 3;
}

int Picky() {
  FakeStream target;
  target.Offered = [](FakeStream& s) {
    if (s.Offers == 2) s.Taken = handover::TakeOffered(s);
  };
  handover::Allow(target, "picky");
  if (!target.GetRedirectionWindow()) return 1;
  SayReady();
  if (!Pump([&] { return target.Taken != INVALID_SOCKET; })) return 2;
  return Answer(target.Taken, "second", "taken") ? 0 : 3;
}

int Slow() {
  FakeStream target;
  target.Offered = [](FakeStream& s) {
    Sleep(1000);
    s.Taken = handover::TakeOffered(s);
  };
  handover::Allow(target, "slow");
  if (!target.GetRedirectionWindow()) return 1;
  SayReady();
  if (!Pump([&] { return target.Taken != INVALID_SOCKET; })) return 2;
  return Answer(target.Taken, "slow", "late") ? 0 : 3;
}

int Idle(const char* name) {
  FakeStream target;
  handover::Allow(target, name);
  if (!target.GetRedirectionWindow()) return 1;
  SayReady();
  Pump([] { return false; });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "worker") == 0) return Worker();
  if (argc >= 2 && strcmp(argv[1], "picky") == 0) return Picky();
  if (argc >= 2 && strcmp(argv[1], "slow") == 0) return Slow();
  if (argc >= 3 && strcmp(argv[1], "idle") == 0) return Idle(argv[2]);
  return 64;
}
