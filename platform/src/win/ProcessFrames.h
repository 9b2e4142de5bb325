// Layer-internal: the frames that carry window messages between the
// processes of one user (ProcessWindows.cpp).
//
// Every frame is a 32-bit little-endian count of the bytes that follow,
// then a 32-bit type, the type's fixed number of 32-bit words and, for the
// two types that carry text or a list, a tail of bytes. The count of every
// type is known exactly (or, with a tail, bounded), so a reader can refuse a
// frame that is cut short, too long or of an unknown type from its first
// eight bytes, before it waits for or keeps any more of it. Parameters and
// results cross as 32-bit numbers: pointers mean nothing in another process.
#ifndef ZELK_PLATFORM_SRC_WIN_PROCESSFRAMES_H
#define ZELK_PLATFORM_SRC_WIN_PROCESSFRAMES_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace zk {
namespace win {

enum class FrameType : uint32_t {
  Hello = 1,   // pid, slot, version
  Post = 2,    // id, window, message, wParam, lParam
  Send = 3,    // id, window, message, wParam, lParam
  Reply = 4,   // id, result, status (ReplyStatus)
  Query = 5,   // id, kind (QueryKind), window, flags; tail: class, 0, title
  Answer = 6,  // id, status, a, b; tail: a class name or a list of windows
};

enum class QueryKind : uint32_t {
  IsWindow = 1,     // status 1 when the window lives
  ClassName = 2,    // tail: the class name
  ThreadProcess = 3,  // a: thread, b: process
  TopLevels = 4,    // tail: the top-level windows, 4 bytes each
  Find = 5,         // a: the first top-level window that matches
  Post = 6,         // answers a Post frame: status 1 when it was queued
};

enum class ReplyStatus : uint32_t {
  Done = 0,     // the window procedure (or ReplyMessage) answered
  Gone = 1,     // the window or its thread went away first
  Refused = 2,  // a message that does not cross processes
};

// Find's flags: which of the two texts of the tail are given.
constexpr uint32_t kFindClass = 1;
constexpr uint32_t kFindTitle = 2;

constexpr uint32_t kFrameVersion = 1;
constexpr size_t kMaxFrameWords = 5;
// Titles and class names of a query; the windows of an answer.
constexpr size_t kMaxQueryTail = 2048;
constexpr size_t kMaxAnswerTail = 4 * 16384;

struct Frame {
  FrameType Type = FrameType::Hello;
  uint32_t Words[kMaxFrameWords] = {};
  std::string Tail;
};

enum class Decoded { Frame, NeedMore, Bad };

// Reads one frame from the front of the bytes; *used tells how many it took.
// Bad for a frame cut short, too long or of an unknown type: the connection
// that brought it is closed.
Decoded DecodeFrame(const uint8_t* data, size_t size, Frame* frame, size_t* used);
// The bytes of a frame, count first.
std::string EncodeFrame(const Frame& frame);
// The number of words of a type; 0 for an unknown type.
size_t FrameWords(uint32_t type);

}  // namespace win
}  // namespace zk

#endif
