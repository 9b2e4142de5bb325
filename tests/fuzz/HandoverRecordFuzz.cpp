// libFuzzer entry point for the reader of socket hand-over records: a
// target reads the record from a mapping that another process wrote. An
// accepted record must name processes and a socket kind that the layer can
// hand over, and writing its claim back must give the same record fields.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "sock/HandoverRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zk::sock::HandoverClaim claim;
  if (!zk::sock::ReadHandoverRecord(data, size, &claim)) return 0;
  if (claim.Source == 0 || claim.Target == 0 || claim.Token == 0) abort();
  if (claim.Type != SOCK_STREAM && claim.Type != SOCK_DGRAM) abort();
  WSAPROTOCOL_INFOA again;
  zk::sock::WriteHandoverRecord(claim, &again);
  zk::sock::HandoverClaim reread;
  if (!zk::sock::ReadHandoverRecord(&again, sizeof again, &reread)) abort();
  if (reread.Source != claim.Source || reread.Target != claim.Target || reread.Token != claim.Token ||
      reread.Family != claim.Family || reread.Protocol != claim.Protocol)
    abort();
  unsigned char request[zk::sock::kClaimSize];
  zk::sock::WriteClaim(claim.Token, request);
  uint64_t token = 0;
  if (!zk::sock::ReadClaim(request, &token) || token != claim.Token) abort();
  return 0;
}
