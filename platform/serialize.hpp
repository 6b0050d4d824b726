// Checked serialisation of values, for results that cross a pipe between
// processes.
//
// A value is written by a `Writer` into bytes (fixed-width little-endian
// integers and doubles, length-prefixed strings and sequences) and read back
// by a `Reader` that checks every length against what is left: a truncated or
// damaged input raises platform::Failure("input_value: truncated object") or
// platform::Failure("input_value: bad object"), never reads out of bounds and
// never allocates more than the input could hold.
//
// The encoding of a type T is given by the traits struct `Serial<T>`
// (`put(Writer&, const T&)` and `get(Reader&) -> T`). bool, the integer
// types, double, std::string, std::optional, std::vector and std::pair have
// one here; a module with its own result type adds a specialisation next to
// the type. Every encoding takes at least one byte, which is what lets the
// reader bound a sequence's length by the bytes left.
//
// A `frame` wraps an encoded payload for a byte stream: the magic "KRVL",
// the payload length (32 bits), the payload and a 64-bit FNV-1a checksum of
// the payload. `Frame_buffer` collects the bytes of one frame as they arrive
// and tells whether the frame is still incomplete, complete or damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/failure.hpp"

namespace platform {

// Raised on an input that ends too early.
[[noreturn]] void truncated_object();
// Raised on an input whose bytes make no valid value.
[[noreturn]] void bad_object();

class Writer {
 public:
  void u8(uint8_t v) { data_.push_back(static_cast<char>(v)); }
  void u32(uint32_t v);
  void u64(uint64_t v);
  void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
  void f64(double v);
  void boolean(bool v) { u8(v ? 1 : 0); }
  // A length-prefixed byte string.
  void bytes(std::string_view s);

  const std::string& data() const { return data_; }
  std::string take() { return std::move(data_); }

 private:
  std::string data_;
};

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  uint8_t u8();
  uint32_t u32();
  uint64_t u64();
  int64_t i64() { return static_cast<int64_t>(u64()); }
  double f64();
  bool boolean();
  std::string bytes();
  // A sequence length: at most the number of bytes left.
  size_t count();

  size_t left() const { return data_.size() - pos_; }
  // Checks that the whole input was used.
  void finish() const;

 private:
  const char* take(size_t n);

  std::string_view data_;
  size_t pos_ = 0;
};

template <class T, class Enable = void>
struct Serial;

template <>
struct Serial<bool> {
  static void put(Writer& w, bool v) { w.boolean(v); }
  static bool get(Reader& r) { return r.boolean(); }
};

template <class T>
struct Serial<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void put(Writer& w, T v) {
    if constexpr (std::is_signed_v<T>) {
      w.i64(static_cast<int64_t>(v));
    } else {
      w.u64(static_cast<uint64_t>(v));
    }
  }
  static T get(Reader& r) {
    if constexpr (std::is_signed_v<T>) {
      int64_t v = r.i64();
      if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          v > static_cast<int64_t>(std::numeric_limits<T>::max()))
        bad_object();
      return static_cast<T>(v);
    } else {
      uint64_t v = r.u64();
      if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) bad_object();
      return static_cast<T>(v);
    }
  }
};

template <>
struct Serial<double> {
  static void put(Writer& w, double v) { w.f64(v); }
  static double get(Reader& r) { return r.f64(); }
};

template <>
struct Serial<std::string> {
  static void put(Writer& w, const std::string& v) { w.bytes(v); }
  static std::string get(Reader& r) { return r.bytes(); }
};

template <class T>
struct Serial<std::optional<T>> {
  static void put(Writer& w, const std::optional<T>& v) {
    w.boolean(v.has_value());
    if (v) Serial<T>::put(w, *v);
  }
  static std::optional<T> get(Reader& r) {
    if (!r.boolean()) return std::nullopt;
    return Serial<T>::get(r);
  }
};

template <class T>
struct Serial<std::vector<T>> {
  static void put(Writer& w, const std::vector<T>& v) {
    w.u64(v.size());
    for (const T& e : v) Serial<T>::put(w, e);
  }
  static std::vector<T> get(Reader& r) {
    size_t n = r.count();
    std::vector<T> v;
    v.reserve(n);
    for (size_t i = 0; i < n; ++i) v.push_back(Serial<T>::get(r));
    return v;
  }
};

template <class A, class B>
struct Serial<std::pair<A, B>> {
  static void put(Writer& w, const std::pair<A, B>& v) {
    Serial<A>::put(w, v.first);
    Serial<B>::put(w, v.second);
  }
  static std::pair<A, B> get(Reader& r) {
    A a = Serial<A>::get(r);
    B b = Serial<B>::get(r);
    return {std::move(a), std::move(b)};
  }
};

// The bytes of one value.
template <class T>
std::string encode(const T& v) {
  Writer w;
  Serial<T>::put(w, v);
  return w.take();
}

// The value of the bytes; the whole input must be used.
template <class T>
T decode(std::string_view data) {
  Reader r(data);
  T v = Serial<T>::get(r);
  r.finish();
  return v;
}

// The largest payload a frame may carry.
inline constexpr size_t max_frame_payload = size_t{1} << 30;

// The payload wrapped as one frame.
std::string frame(std::string_view payload);

// Collects the bytes of one frame from a stream.
class Frame_buffer {
 public:
  enum class State { incomplete, complete, damaged };

  // Adds bytes; bytes after a complete frame are ignored.
  void feed(const char* data, size_t n);
  State state() const { return state_; }
  // The payload of a complete frame.
  const std::string& payload() const { return payload_; }

 private:
  void check();

  std::string bytes_;
  std::string payload_;
  State state_ = State::incomplete;
};

// FNV-1a, 64 bits.
uint64_t checksum(std::string_view data);

}  // namespace platform
