// An environment of the test's own, installed at the seam in place of the
// process's for as long as the object lives: tests set and unset variables
// here and never touch the real environment. One at a time.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace test_support {

class FakeEnvironment {
 public:
  FakeEnvironment() {
    current_ = this;
    riroze::platform::set_environment(&kApi);
  }
  ~FakeEnvironment() {
    riroze::platform::set_environment(nullptr);
    current_ = nullptr;
  }
  FakeEnvironment(const FakeEnvironment&) = delete;
  FakeEnvironment& operator=(const FakeEnvironment&) = delete;

  void set(const char* name, const char* value) { values_[name] = value; }
  // The value as the Windows backend reads a file name from the wide
  // environment, in the name form (UTF-8), where the narrow value set above
  // is what the ANSI code page made of it ("cafe.txt" for "café.txt" in code
  // page 932). Without it, the narrow value answers for names too.
  void set_name_form(const char* name, const char* form) { name_forms_[name] = form; }
  void unset(const char* name) {
    values_.erase(name);
    name_forms_.erase(name);
  }
  void clear() {
    values_.clear();
    name_forms_.clear();
  }

 private:
  static const char* lookup(const char* name) {
    if (current_ == nullptr) return nullptr;
    const auto it = current_->values_.find(std::string_view(name));
    return it != current_->values_.end() ? it->second.c_str() : nullptr;
  }

  static const char* file_name_lookup(const char* name) {
    if (current_ == nullptr) return nullptr;
    const auto it = current_->name_forms_.find(std::string_view(name));
    return it != current_->name_forms_.end() ? it->second.c_str() : lookup(name);
  }

  static constexpr riroze::platform::EnvironmentApi kApi = {&FakeEnvironment::lookup,
                                                            &FakeEnvironment::file_name_lookup};
  static inline FakeEnvironment* current_ = nullptr;
  // Looked up without building a string: no allocation on the reading path.
  std::map<std::string, std::string, std::less<>> values_;
  std::map<std::string, std::string, std::less<>> name_forms_;
};

}  // namespace test_support
