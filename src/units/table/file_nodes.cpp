// File nodes: the record shared by the formatted units of one file name, kept
// in the FileNodeTable of 521 buckets whose chains are ordered by byte
// comparison of the names.
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostics.h"
#include "units/records/record_output.h"
#include "units/table/unit_table.h"
#include "units/records/io_error_return.h"

namespace riroze {

FileNodeTable g_file_nodes;

namespace {

// The console's input and output units share one node: a CONIN$ unit whose
// handle is a console or a pipe, and a device unit named CON, are filed under
// CONOUT$.
const char* filing_name(const UnitBlock* unit) {
  const char* name = unit->connection.file_name;
  if (std::strcmp(name, "CONIN$") == 0 &&
      (unit->connection.file_type == platform::FILE_KIND_CHAR || unit->connection.file_type == platform::FILE_KIND_PIPE)) {
    return "CONOUT$";
  }
  if (unit->connection.organisation == 1 && std::strcmp(name, "CON") == 0) return "CONOUT$";
  return name;
}

FileNode* new_node(const char* name, uint32_t bucket) {
  auto* node = static_cast<FileNode*>(std::calloc(1, sizeof(FileNode)));
  if (node == nullptr) return nullptr;
  const std::size_t len = std::strlen(name);
  node->name = static_cast<char*>(std::malloc(len + 1));
  if (node->name == nullptr) {
    std::free(node);
    return nullptr;
  }
  std::memcpy(node->name, name, len + 1);
  node->bucket = bucket;
  return node;
}

}  // namespace

// FNV-1a over the name's bytes, folded into the 521 buckets.
uint32_t file_node_bucket(const char* name) {
  uint32_t hash = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    hash = (hash ^ *p) * 16777619u;
  }
  return hash % kFileNodeBuckets;
}

// Finds or creates the node of the unit's name and counts the unit in it. A
// unit without a name, or one whose bucket cannot be held or whose node cannot
// be allocated, goes on without a node: nothing on the paths of this system
// needs one, and the record statements treat a missing node as a clear one.
void attach_file_node(UnitBlock* unit) {
  if (unit == nullptr || unit->connection.file_node != nullptr || unit->connection.file_name == nullptr) return;
  const char* name = filing_name(unit);
  const uint32_t index = file_node_bucket(name);
  FileNodeBucket& bucket = g_file_nodes.buckets[index];
  LockRecord& bucket_lock = bucket.lock;
  if (take_lock(bucket_lock) != 0) return;

  FileNode* prev = nullptr;
  FileNode* node = bucket.first;
  int order = -1;
  while (node != nullptr && (order = std::strcmp(node->name, name)) < 0) {
    prev = node;
    node = node->next;
  }
  if (node == nullptr || order != 0) {
    FileNode* fresh = new_node(name, index);
    if (fresh == nullptr) {
      drop_lock(bucket_lock);
      return;
    }
    fresh->prev = prev;
    fresh->next = node;
    if (node != nullptr) node->prev = fresh;
    if (prev != nullptr) {
      prev->next = fresh;
    } else {
      bucket.first = fresh;
    }
    node = fresh;
  }
  ++node->ref_count;
  unit->connection.file_node = node;
  drop_lock(bucket_lock);
}

// Uncounts the unit; the last unit frees the node.
void detach_file_node(UnitBlock* unit) {
  if (unit == nullptr || unit->connection.file_node == nullptr) return;
  FileNode* node = unit->connection.file_node;
  unit->connection.file_node = nullptr;
  FileNodeBucket& bucket = g_file_nodes.buckets[node->bucket];
  LockRecord& bucket_lock = bucket.lock;
  if (take_lock(bucket_lock) != 0) return;
  if (--node->ref_count == 0) {
    if (node->prev != nullptr) {
      node->prev->next = node->next;
    } else {
      bucket.first = node->next;
    }
    if (node->next != nullptr) node->next->prev = node->prev;
    std::free(node->name);
    std::free(node);
  }
  drop_lock(bucket_lock);
}

void finish_waiting_output(FileNode* node) {
  UnitBlock* other = node->pending_unit;
  node->set(NODE_OUTPUT_PENDING, false);
  if (other == nullptr) return;
  const int result = complete_record(other);
  if (result == 0) return;
  io_error_return(DISPOSE_KEEP, result, result, other);
}

}  // namespace riroze
