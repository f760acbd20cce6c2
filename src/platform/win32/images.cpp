// Windows backend: the image that holds an address (VirtualQuery gives its
// allocation base, the module handle) and that image's ".trace" section,
// found in the section table of the loaded image. Modules loaded at start-up
// are named from the snapshot taken then; only later ones ask the loader.
#include <windows.h>

#include <cstring>

#include "platform/stack.h"
#include "platform/win32/module_names.h"

namespace riroze::platform {

namespace {

constexpr int kCachedImages = 32;

struct CachedImage {
  const uint8_t* base;
  bool found;
  TraceSection section;
};
// Filled under the traceback's critical section, which serialises all walks.
CachedImage g_images[kCachedImages];
int g_image_count = 0;

const uint8_t* image_base_of(uint64_t address) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0) {
    return nullptr;
  }
  return static_cast<const uint8_t*>(info.AllocationBase);
}

bool find_trace_section(const uint8_t* base, TraceSection* out) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (std::memcmp(section->Name, ".trace\0\0", IMAGE_SIZEOF_SHORT_NAME) != 0) continue;
    out->bytes = base + section->VirtualAddress;
    out->size = section->Misc.VirtualSize;
    out->address_bias = 0;
    return true;
  }
  return false;
}

}  // namespace

void image_name_of(uint64_t address, char* out, std::size_t out_size) {
  if (out_size == 0) return;
  out[0] = '\0';
  const uint8_t* base = image_base_of(address);
  if (base == nullptr) return;
  if (win32::remembered_image_name(base, out, out_size)) return;
  if (!win32::module_image_name(reinterpret_cast<HMODULE>(const_cast<uint8_t*>(base)), out, out_size)) {
    out[0] = '\0';
  }
}

bool trace_section_of(uint64_t address, TraceSection* out) {
  const uint8_t* base = image_base_of(address);
  if (base == nullptr) return false;
  for (int i = 0; i < g_image_count; ++i) {
    if (g_images[i].base != base) continue;
    *out = g_images[i].section;
    return g_images[i].found;
  }
  // Only a mapped image has headers to read.
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(base, &info, sizeof info) == 0 || info.Type != MEM_IMAGE) return false;
  TraceSection section = {nullptr, 0, 0};
  const bool found = find_trace_section(base, &section);
  if (g_image_count < kCachedImages) g_images[g_image_count++] = CachedImage{base, found, section};
  *out = section;
  return found;
}

}  // namespace riroze::platform
