// The item list of a record statement's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "units/formats/items.h"

namespace units_records_test {

// The item list of a statement over the given items: a character item each
// (the last of another kind when asked), then the end entry.
struct ItemList {
  std::vector<uint8_t> descriptor;
  std::vector<uint64_t> words;

  ItemList(std::vector<std::string>& items, bool last_unsupported) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      descriptor.push_back(last_unsupported && i + 1 == items.size() ? 0x39 : riroze::ITEM_CHARACTER);
      descriptor.push_back(4);
      words.push_back(items[i].size());
      words.push_back(reinterpret_cast<uint64_t>(items[i].data()));
    }
    descriptor.push_back(riroze::ITEM_END);
    descriptor.push_back(0);
  }
};

}  // namespace units_records_test
