// The formatted sequential statements that a program calls: write (write.cpp)
// and read (read.cpp).
#pragma once

#include <cstdint>

namespace riroze {

int32_t write_formatted_sequential(uint64_t* statement, int32_t unit, uint64_t flags,
                                   const uint8_t* items, const uint64_t* item_block,
                                   const uint32_t* format);
int32_t read_formatted_sequential(uint64_t* statement, int32_t unit, uint64_t flags,
                                  const uint8_t* items, const uint64_t* item_block,
                                  const uint32_t* format);

}  // namespace riroze
