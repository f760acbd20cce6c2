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
  void unset(const char* name) { values_.erase(name); }
  void clear() { values_.clear(); }

 private:
  static const char* lookup(const char* name) {
    if (current_ == nullptr) return nullptr;
    const auto it = current_->values_.find(std::string_view(name));
    return it != current_->values_.end() ? it->second.c_str() : nullptr;
  }

  static constexpr riroze::platform::EnvironmentApi kApi = {&FakeEnvironment::lookup};
  static inline FakeEnvironment* current_ = nullptr;
  // Looked up without building a string: no allocation on the reading path.
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace test_support
