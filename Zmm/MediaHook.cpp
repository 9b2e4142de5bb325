/*
 * Keeps the list of objects that want to see the host's window messages and offers each message to
 * them in order of registration. Removal only empties a slot, and the next walk that meets the
 * slot erases it, so positions stay valid while a source is running.
 */
#include "MediaHook.h"

#include <vector>

namespace {

std::vector<MediaMessageSource*>& Sources() {
  static std::vector<MediaMessageSource*> sources;
  return sources;
}

}  // namespace

MediaMessageSource::~MediaMessageSource() { UnregisterMessageSource(this); }

void RegisterMessageSource(MediaMessageSource* source) {
  if (source) Sources().push_back(source);
}

void UnregisterMessageSource(MediaMessageSource* source) {
  // Clears every matching slot, because registering a source twice gives it two.
  for (MediaMessageSource*& slot : Sources())
    if (slot == source) slot = nullptr;
}

int MessageSourceSlots() { return static_cast<int>(Sources().size()); }

extern "C" int ZMM_PreTranslateMessage(MSG* message) {
  std::vector<MediaMessageSource*>& sources = Sources();
  int consumed = 0;
  // By index: a source may register or destroy others while it runs.
  size_t i = 0;
  while (i < sources.size()) {
    MediaMessageSource* source = sources[i];
    if (!source) {
      sources.erase(sources.begin() + static_cast<long>(i));
      // The next source has moved into this position, so the index stays.
      continue;
    }
    // Later sources still see a message that an earlier one consumed.
    if (source->ProcessMessage(message)) consumed = 1;
    ++i;
  }
  return consumed;
}
