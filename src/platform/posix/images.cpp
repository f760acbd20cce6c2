// Linux backend: the image that holds an address (its file name) and that
// image's ".trace" section, found in the section headers of the image's file.
// A section loaded with the image is read where it lies in memory, with its
// addresses already relocated; one that is not loaded is read from the file.
//
// The loader's list of images is walked with dl_iterate_phdr, which takes the
// loader's lock. The report of a processor exception must take no lock that
// the faulting thread may hold, so the list is copied once when the guarded
// region is entered, and while the fault handler runs on a thread every walk
// of the list on that thread (ours and the unwinder's, whose calls the link
// sends here with --wrap=dl_iterate_phdr) reads that copy instead. Section
// bytes read from a file go into memory mapped for them, not the heap.
//
// The loader's list names every shared library by its path but leaves the
// executable's name empty: its file is /proc/self/exe, or where no /proc is
// mounted (a container, a chroot) the path that the program was started by.
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/fault_codes.h"
#include "platform/stack.h"

extern "C" int __real_dl_iterate_phdr(int (*callback)(dl_phdr_info*, std::size_t, void*),
                                      void* data);

namespace riroze::platform {

namespace {

// The images loaded when the guarded region was entered. The names and
// program headers they point to belong to the loader and stay in place while
// the image is loaded (nothing here unloads one).
constexpr int kListedImages = 64;
dl_phdr_info g_image_list[kListedImages];
int g_image_list_count = 0;

int list_image(dl_phdr_info* info, std::size_t size, void*) {
  if (g_image_list_count == kListedImages) return 1;
  dl_phdr_info& entry = g_image_list[g_image_list_count++];
  std::memset(&entry, 0, sizeof entry);
  std::memcpy(&entry, info, size < sizeof entry ? size : sizeof entry);
  return 0;
}

// Stands for the executable in an image search.
constexpr char kExecutable[] = "/proc/self/exe";

// The path that the program was started by, which the system keeps at the
// top of the main thread's stack for the life of the process; "" if none.
const char* started_path() {
  const char* path = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  return path != nullptr ? path : "";
}

constexpr char kSectionName[] = ".trace";
constexpr int kCachedImages = 32;

struct CachedImage {
  uintptr_t base;  // the image's load bias
  bool found;
  TraceSection section;
};
// Filled under the traceback's critical section, which serialises all walks.
CachedImage g_images[kCachedImages];
int g_image_count = 0;

struct ImageSearch {
  uintptr_t address;
  bool found;
  uintptr_t base;
  char path[4096];
};

int match_image(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<ImageSearch*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (search->address >= start && search->address - start < ph.p_memsz) {
      search->found = true;
      search->base = info->dlpi_addr;
      const char* name = info->dlpi_name;
      if (name == nullptr || name[0] == '\0') name = kExecutable;
      std::strncpy(search->path, name, sizeof search->path - 1);
      search->path[sizeof search->path - 1] = '\0';
      return 1;
    }
  }
  return 0;
}

bool read_at(int fd, uint64_t offset, void* out, std::size_t size) {
  return pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// Looks the section up in the file's section headers.
bool find_trace_section(const char* path, uintptr_t base, TraceSection* out) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0 && std::strcmp(path, kExecutable) == 0) fd = open(started_path(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool found = false;
  ElfW(Ehdr) header;
  ElfW(Shdr) names;
  if (read_at(fd, 0, &header, sizeof header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
      header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(ElfW(Shdr)) &&
      header.e_shstrndx < header.e_shnum &&
      read_at(fd, header.e_shoff + header.e_shstrndx * sizeof(ElfW(Shdr)), &names, sizeof names)) {
    for (int i = 0; i < header.e_shnum && !found; ++i) {
      ElfW(Shdr) section;
      char name[sizeof kSectionName];
      if (!read_at(fd, header.e_shoff + i * sizeof section, &section, sizeof section)) break;
      if (section.sh_name >= names.sh_size) continue;
      if (!read_at(fd, names.sh_offset + section.sh_name, name, sizeof name)) continue;
      if (std::memcmp(name, kSectionName, sizeof name) != 0) continue;
      if ((section.sh_flags & SHF_ALLOC) != 0) {
        out->bytes = reinterpret_cast<const uint8_t*>(base + section.sh_addr);
        out->size = section.sh_size;
        out->address_bias = 0;
        found = true;
      } else if (section.sh_type != SHT_NOBITS && section.sh_size > 0) {
        // Kept for the life of the process, as the cache below keeps it.
        void* bytes = mmap(nullptr, section.sh_size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (bytes != MAP_FAILED && read_at(fd, section.sh_offset, bytes, section.sh_size)) {
          out->bytes = static_cast<const uint8_t*>(bytes);
          out->size = section.sh_size;
          out->address_bias = base;  // the file holds addresses before relocation
          found = true;
        } else if (bytes != MAP_FAILED) {
          munmap(bytes, section.sh_size);
        }
      }
    }
  }
  close(fd);
  return found;
}

}  // namespace

namespace posix {
void list_loaded_images() {
  g_image_list_count = 0;
  __real_dl_iterate_phdr(&list_image, nullptr);
}
}  // namespace posix

void image_name_of(uint64_t address, char* out, std::size_t out_size) {
  if (out_size == 0) return;
  out[0] = '\0';
  ImageSearch search;
  search.address = static_cast<uintptr_t>(address);
  search.found = false;
  dl_iterate_phdr(&match_image, &search);
  if (!search.found) return;
  const char* path = search.path;
  char resolved[4096];
  if (std::strcmp(path, kExecutable) == 0) {
    const ssize_t n = readlink(path, resolved, sizeof resolved - 1);
    if (n > 0) {
      resolved[n] = '\0';
      path = resolved;
    } else {
      path = started_path();
    }
  }
  const char* base = std::strrchr(path, '/');
  base = base != nullptr ? base + 1 : path;
  std::strncpy(out, base, out_size - 1);
  out[out_size - 1] = '\0';
}

bool trace_section_of(uint64_t address, TraceSection* out) {
  ImageSearch search;
  search.address = static_cast<uintptr_t>(address);
  search.found = false;
  dl_iterate_phdr(&match_image, &search);
  if (!search.found) return false;
  for (int i = 0; i < g_image_count; ++i) {
    if (g_images[i].base != search.base) continue;
    *out = g_images[i].section;
    return g_images[i].found;
  }
  TraceSection section = {nullptr, 0, 0};
  const bool found = find_trace_section(search.path, search.base, &section);
  if (g_image_count < kCachedImages) {
    g_images[g_image_count++] = CachedImage{search.base, found, section};
  }
  *out = section;
  return found;
}

}  // namespace riroze::platform

// Every call of dl_iterate_phdr in the program comes here (the link wraps it).
extern "C" int __wrap_dl_iterate_phdr(int (*callback)(dl_phdr_info*, std::size_t, void*),
                                      void* data) {
  if (!riroze::platform::posix::fault_handler_running()) return __real_dl_iterate_phdr(callback, data);
  for (int i = 0; i < riroze::platform::g_image_list_count; ++i) {
    const int answer = callback(&riroze::platform::g_image_list[i], sizeof(dl_phdr_info), data);
    if (answer != 0) return answer;
  }
  return 0;
}
