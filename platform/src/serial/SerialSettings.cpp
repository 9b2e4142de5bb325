// A DCB's line settings as termios holds them, and the error word of the
// device's counters.
#include "serial/SerialPorts.h"

namespace zk {
namespace serial {
namespace {

// One table serves both directions: ApplyDcb searches it by rate, ReadDcb by code, so a row added
// here is at once accepted and read back.
struct Speed {
  DWORD rate;
  speed_t code;
};

// The rates termios names; a DCB with another rate is refused rather than
// rounded, so that a port never runs at a speed the caller did not ask for.
const Speed kSpeeds[] = {
    {0, B0},           {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},       {200, B200},         {300, B300},         {600, B600},         {1200, B1200},
    {1800, B1800},     {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},
    {38400, B38400},   {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},
    {500000, B500000}, {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
    {4000000, B4000000},
};

// Indexed by ByteSize - 5, so the order matters: 8 data bits take entry 3, CS8. ApplyDcb must have
// checked the range 5 to 8 before it looks here.
const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};

}  // namespace

bool ApplyDcb(const DCB& dcb, struct termios* settings) {
  const Speed* speed = nullptr;
  for (const Speed& s : kSpeeds)
    if (s.rate == dcb.BaudRate) speed = &s;
  if (!speed || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY) return false;
  // 1.5 stop bits exist for 5-bit bytes only, and 2 for every other size.
  const bool stops = dcb.StopBits == ONESTOPBIT || (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize == 5) ||
                     (dcb.StopBits == TWOSTOPBITS && dcb.ByteSize != 5);
  if (!stops) return false;
  // Every refusal lies above this point. Flags not cleared below, such as the CLOCAL and CREAD
  // that OpenPort sets, carry over from the settings passed in.
  struct termios t = *settings;
  cfsetispeed(&t, speed->code);
  cfsetospeed(&t, speed->code);
  // The old bits must go first, because the size is a field of several bits: CS7 put over a
  // leftover CS6 would read as CS8.
  t.c_cflag &= ~(tcflag_t)(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= kSizes[dcb.ByteSize - 5];
  switch (dcb.Parity) {
    case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant, and PARODD then picks its value: set for mark, clear
    // for space.
    case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  // The one flag means 1.5 stop bits at 5 data bits and 2 at the other sizes; the check above has
  // matched the two.
  if (dcb.StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
  // CRTSCTS switches both directions together, so asking for either one turns on both, and
  // fOutxCtsFlow then reads back as 1.
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~(tcflag_t)(INPCK | IXON | IXOFF);
  if (dcb.fParity) t.c_iflag |= INPCK;
  if (dcb.fOutX) t.c_iflag |= IXON;
  if (dcb.fInX) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = (cc_t)dcb.XonChar;
  t.c_cc[VSTOP] = (cc_t)dcb.XoffChar;
  t.c_cc[VEOF] = (cc_t)dcb.EofChar;
  *settings = t;
  return true;
}

void ReadDcb(const struct termios& settings, DCB* dcb) {
  dcb->DCBlength = sizeof(DCB);
  dcb->fBinary = 1;
  const speed_t code = cfgetospeed(&settings);
  // Stays 0 for a code the table lacks. DrainOutput divides by the rate and falls back to a fixed
  // wait on 0.
  dcb->BaudRate = 0;
  for (const Speed& s : kSpeeds)
    if (s.code == code) dcb->BaudRate = s.rate;
  const tcflag_t size = settings.c_cflag & CSIZE;
  dcb->ByteSize = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  const tcflag_t c = settings.c_cflag;
  if (!(c & PARENB))
    dcb->Parity = NOPARITY;
  else if (c & CMSPAR)
    dcb->Parity = (c & PARODD) ? MARKPARITY : SPACEPARITY;
  else
    dcb->Parity = (c & PARODD) ? ODDPARITY : EVENPARITY;
  // Needs the ByteSize set above, since CSTOPB alone does not tell 1.5 stop bits from 2.
  dcb->StopBits = !(c & CSTOPB) ? ONESTOPBIT : dcb->ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
  dcb->fOutxCtsFlow = (c & CRTSCTS) ? 1 : 0;
  if (!(c & CRTSCTS) && dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) dcb->fRtsControl = RTS_CONTROL_ENABLE;
  dcb->fParity = (settings.c_iflag & INPCK) ? 1 : 0;
  dcb->fOutX = (settings.c_iflag & IXON) ? 1 : 0;
  dcb->fInX = (settings.c_iflag & IXOFF) ? 1 : 0;
  dcb->XonChar = (char)settings.c_cc[VSTART];
  dcb->XoffChar = (char)settings.c_cc[VSTOP];
  dcb->EofChar = (char)settings.c_cc[VEOF];
}

// Compares for difference, not for growth, so a counter that wrapped round still reports. If
// parity went from 3 to 5 and the others stood still, the answer is CE_RXPARITY alone, however
// many errors there were.
DWORD ErrorsBetween(const struct serial_icounter_struct& before, const struct serial_icounter_struct& after) {
  DWORD errors = 0;
  if (after.buf_overrun != before.buf_overrun) errors |= CE_RXOVER;
  if (after.overrun != before.overrun) errors |= CE_OVERRUN;
  if (after.parity != before.parity) errors |= CE_RXPARITY;
  if (after.frame != before.frame) errors |= CE_FRAME;
  if (after.brk != before.brk) errors |= CE_BREAK;
  return errors;
}

}  // namespace serial
}  // namespace zk
