#include "platform/core/Ref.h"

#include <cassert>

namespace mf {

std::vector<ObjectTable::Slot>& ObjectTable::Slots() {
  static std::vector<Slot> slots(1);  // slot 0 is null
  return slots;
}

std::vector<uint32_t>& ObjectTable::FreeList() {
  static std::vector<uint32_t> free;
  return free;
}

uint32_t ObjectTable::Register(Object* o, uint32_t* generationOut) {
  auto& s = Slots();
  auto& f = FreeList();
  uint32_t index;
  if (!f.empty()) {
    index = f.back();  // LIFO: freed slots are reused soonest
    f.pop_back();
  } else {
    index = static_cast<uint32_t>(s.size());
    s.push_back({});
  }
  s[index].object = o;
  // Generation 0 is never live, so a zeroed handle can't match.
  if (++s[index].generation == 0) s[index].generation = 1;
  *generationOut = s[index].generation;
  return index;
}

void ObjectTable::Release(uint32_t index) {
  auto& s = Slots();
  assert(index > 0 && index < s.size() && "releasing an unknown object handle");
  s[index].object = nullptr;
  ++s[index].generation;
  FreeList().push_back(index);
}

size_t ObjectTable::LiveCount() { return Slots().size() - 1 - FreeList().size(); }

}  // namespace mf
