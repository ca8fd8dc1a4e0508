/*
 * Wraps a std::string so that whatever is stored is first cut to N bytes. The constructors and
 * assignments for other string types forward to the string_view ones, which do the cutting.
 */
#pragma once
// A byte string that never holds more than N bytes: assigning a longer value keeps the first N.
// Bytes are code page 437.
#include <cstddef>
#include <string>
#include <string_view>

namespace inkpeek {

template <std::size_t N>
class ShortString {
 public:
  static constexpr std::size_t kMax = N;
  ShortString() = default;
  ShortString(std::string_view s) : text_(s.substr(0, N)) {}  // NOLINT: implicit by design
  // The pointer must not be null, and reading stops at the first zero byte; text holding zero
  // bytes has to come as a string_view.
  ShortString(const char* s) : ShortString(std::string_view(s)) {}
  ShortString(const std::string& s) : ShortString(std::string_view(s)) {}
  template <std::size_t M>
  ShortString(const ShortString<M>& o) : ShortString(o.view()) {}

  ShortString& operator=(std::string_view s) {
    text_.assign(s.substr(0, N));
    return *this;
  }
  ShortString& operator=(const char* s) { return *this = std::string_view(s); }
  ShortString& operator=(const std::string& s) { return *this = std::string_view(s); }

  const std::string& str() const { return text_; }
  // The view points into text_, so changing or destroying this object can leave it dangling.
  std::string_view view() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  unsigned char operator[](std::size_t i) const { return static_cast<unsigned char>(text_[i]); }
  unsigned char back() const { return static_cast<unsigned char>(text_.back()); }
  void pop_back() { text_.pop_back(); }
  void clear() { text_.clear(); }

  friend bool operator==(const ShortString& a, std::string_view b) { return a.text_ == b; }
  // The sum is a plain std::string and is not cut: 255 bytes plus 1 give 256, and storing that in
  // a ShortString<255> drops the last.
  friend std::string operator+(const ShortString& a, std::string_view b) {
    return a.text_ + std::string(b);
  }
  friend std::string operator+(std::string_view a, const ShortString& b) {
    return std::string(a) + b.text_;
  }

 private:
  std::string text_;
};

}  // namespace inkpeek
