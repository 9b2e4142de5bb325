#include "CustomControl.h"

#include <functional>

GCustomControlPart::~GCustomControlPart() {
  // The script object goes with the part; its own window (a child of the
  // description window) goes with the object.
  m_object.Clear();
}

void GCustomControlPart::GetRsc(Variable& description) {
  GControl::GetRsc(description);
  const char* names[2] = {"ClassName", "Attr"};
  for (const char* name : names) {
    Variable* target = GUIMember(description, name);
    Variable* source = GUIMember(rsc, name);
    if (!target) continue;
    target->Clear();
    if (source) *target = *source;
  }
}

void GCustomControlPart::TakeScriptObject(Variable& object) {
  m_object.Clear();
  m_object.Move(object);
}

bool CustomControlSet::Entry::operator<(const Entry& other) const {
  return std::less<const CWnd*>()(window, other.window);
}

bool CustomControlSet::Insert(GCustomControlPart* part) {
  if (!part || !part->GetWnd()) return false;
  Entry entry = {part->GetWnd(), part};
  if (m_parts.contains(entry)) return false;
  if (m_parts.size() >= m_parts.capacity())
    m_parts.reserve(m_parts.capacity() < kInitialRoom ? kInitialRoom : m_parts.capacity() + kGrowth);
  return m_parts.insert(entry);
}

GCustomControlPart* CustomControlSet::Find(const CWnd* window) const {
  if (!window) return nullptr;
  Entry probe = {window, nullptr};
  const int32_t at = m_parts.find(probe);
  return at < 0 ? nullptr : m_parts.at(at).part;
}

void CustomControlSet::DeleteAll() {
  // The set is emptied first: a part's script object may reach the window
  // again while it goes.
  std::vector<GCustomControlPart*> parts;
  for (const Entry& entry : m_parts) parts.push_back(entry.part);
  m_parts.clear();
  for (GCustomControlPart* part : parts) delete part;
}
