// Walks the item list of a record statement.
#include "units/items.h"

namespace riroze {

ItemCursor begin_items(const uint8_t* descriptor, const uint64_t* item_block) {
  return ItemCursor{descriptor, item_block};
}

int take_item(ItemCursor* cursor, CharacterItem* item) {
  if (!items_left(*cursor)) return ITEM_LIST_END;
  // Returns before anything is written, so the cursor stays on the refused entry and a repeated
  // call gives the same result.
  if (cursor->entry[0] != ITEM_CHARACTER || cursor->words == nullptr) return ITEM_UNSUPPORTED;
  item->length = cursor->words[0];
  item->address = reinterpret_cast<char*>(static_cast<uintptr_t>(cursor->words[1]));
  // Both steps are two elements, but this one skips 16 bytes and the next only 2.
  cursor->words += 2;
  cursor->entry += 2;
  return ITEM_TAKEN;
}

}  // namespace riroze
