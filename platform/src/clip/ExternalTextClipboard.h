// Layer-internal: where the clipboard's text meets another program's.
//
// Headless there is none and the clipboard is the process's own. A
// presenter that shows windows on a display (the X presenter) installs one
// so that text also goes to and comes from the display's clipboard: the
// clipboard calls Publish when it is closed after its text changed, and
// Fetch when it is opened; Fetch answers true only when another program
// has put text there since the last Publish, and the clipboard then holds
// that text (as CF_UNICODETEXT, with no owner). Both are called without the
// clipboard's lock held, on the thread that opens or closes it.
#ifndef ZELK_PLATFORM_SRC_CLIP_EXTERNALTEXTCLIPBOARD_H
#define ZELK_PLATFORM_SRC_CLIP_EXTERNALTEXTCLIPBOARD_H

#include <string>

namespace zk {
namespace clip {

class ExternalTextClipboard {
 public:
  virtual ~ExternalTextClipboard() = default;
  virtual void Publish(const std::u16string& text) = 0;
  virtual bool Fetch(std::u16string* text) = 0;
};

// Installs (or, with null, removes) the external clipboard; the caller
// keeps it alive while it is installed.
void SetExternalTextClipboard(ExternalTextClipboard* external);

}  // namespace clip
}  // namespace zk

#endif
