// The item list of a record statement: a descriptor of two bytes per item
// (its kind first) and a block of 64-bit words holding each item's operands.
// Each statement walks it once, item by item.
#pragma once

#include <cstdint>
#include <cstring>

namespace riroze {

enum ItemKind : uint8_t {
  ITEM_END = 1,         // second byte 0, no words
  ITEM_CHARACTER = 56,  // second byte 4, two words: length in bytes, address
};

struct ItemCursor {
  const uint8_t* entry;  // the next descriptor entry (begin_items)
  const uint64_t* words; // the next words of the item block
};

// A character item: where its bytes are and how many there are.
struct CharacterItem {
  char* address;
  uint64_t length;
};

// Copies `n` bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as a word from
// each end (the two may overlap).
template <typename Word>
inline void copy_both_ends(char* to, const char* from, std::size_t n) {
  Word head, tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies the few bytes of an input field, as the A edits of a short answer
// need: up to 16 bytes as two moves of fixed size that may overlap, more
// with memcpy.
__attribute__((always_inline)) inline void copy_few_bytes(char* to, const char* from, std::size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    copy_both_ends<uint64_t>(to, from, n);
  } else if (n >= 4) {
    copy_both_ends<uint32_t>(to, from, n);
  } else if (n != 0) {
    // The first, middle and last of 1 to 3 bytes (some of them the same).
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// Fills the few blanks of an input field the same way.
inline void blank_few_bytes(char* to, std::size_t n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  if (n > 16) {
    std::memset(to, ' ', n);
  } else if (n >= 8) {
    std::memcpy(to, &kBlanks, 8);
    std::memcpy(to + n - 8, &kBlanks, 8);
  } else if (n >= 4) {
    std::memcpy(to, &kBlanks, 4);
    std::memcpy(to + n - 4, &kBlanks, 4);
  } else if (n != 0) {
    to[0] = to[n / 2] = to[n - 1] = ' ';
  }
}

// Copies `n` bytes and tells whether one of them was an LF, looking at each
// byte once: sixteen at a time from 16 bytes on (the last sixteen may overlap
// the ones before), so that a message line costs no separate search.
inline bool copy_seeing_lf(char* to, const char* from, std::size_t n) {
  if (n < 16) {
    std::memcpy(to, from, n);
    return n != 0 && std::memchr(from, '\n', n) != nullptr;
  }
  typedef signed char Bytes16 __attribute__((vector_size(16)));
  const Bytes16 lf = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                      '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  Bytes16 seen = {};
  Bytes16 chunk;
  for (std::size_t i = 0; i + 16 < n; i += 16) {
    std::memcpy(&chunk, from + i, 16);
    std::memcpy(to + i, &chunk, 16);
    seen |= chunk == lf;
  }
  std::memcpy(&chunk, from + n - 16, 16);
  std::memcpy(to + n - 16, &chunk, 16);
  seen |= chunk == lf;
  uint64_t halves[2];
  std::memcpy(halves, &seen, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// A editing on output of an item of `length` bytes into a field of `field`
// bytes at `to`: a wider field gets blanks in front, a narrower one the
// item's first bytes. Bytes are copied as they are. True when the bytes taken
// from the item hold an LF.
inline bool place_a_field_seeing_lf(char* to, const char* item, uint64_t length, uint64_t field) {
  if (field > length) {
    std::memset(to, ' ', static_cast<std::size_t>(field - length));
    return copy_seeing_lf(to + (field - length), item, static_cast<std::size_t>(length));
  }
  return copy_seeing_lf(to, item, static_cast<std::size_t>(field));
}

enum ItemResult : int { ITEM_TAKEN = 1, ITEM_LIST_END = 0, ITEM_UNSUPPORTED = -1 };

// The entries a cursor starts at for a list it cannot walk: no list at all
// (its end), and character items without a block of words (refused at the
// first, as an item of another kind).
inline constexpr uint8_t kEmptyItemList[2] = {ITEM_END, 0};
inline constexpr uint8_t kRefusedItemList[2] = {0, 0};

inline ItemCursor begin_items(const uint8_t* descriptor, const uint64_t* item_block) {
  if (descriptor == nullptr) return ItemCursor{kEmptyItemList, item_block};
  if (item_block == nullptr && descriptor[0] == ITEM_CHARACTER) return ItemCursor{kRefusedItemList, item_block};
  return ItemCursor{descriptor, item_block};
}

// True while an item remains in the list.
inline bool items_left(const ItemCursor& cursor) { return cursor.entry[0] != ITEM_END; }

// Takes the next item: ITEM_TAKEN with *item filled and the cursor moved on,
// ITEM_LIST_END at the end entry (the cursor stays there), ITEM_UNSUPPORTED
// for a kind this layer does not transfer.
inline int take_item(ItemCursor* cursor, CharacterItem* item) {
  const uint8_t kind = cursor->entry[0];
  if (kind != ITEM_CHARACTER) return kind == ITEM_END ? ITEM_LIST_END : ITEM_UNSUPPORTED;
  item->length = cursor->words[0];
  item->address = reinterpret_cast<char*>(static_cast<uintptr_t>(cursor->words[1]));
  cursor->words += 2;
  cursor->entry += 2;
  return ITEM_TAKEN;
}

}  // namespace riroze
