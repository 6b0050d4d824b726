// Checked serialisation (see serialize.hpp).
#include "platform/serialize.hpp"

#include <cstring>

namespace platform {

namespace {

// The four bytes every frame starts with; `Frame_buffer::check` compares as many of them as have
// arrived, so a wrong first byte marks the stream damaged at once.
constexpr char kMagic[4] = {'K', 'R', 'V', 'L'};
// A frame is kHeader + payload + kTrailer bytes, so a 3-byte payload makes a 19-byte frame.
constexpr size_t kHeader = 4 + 4;  // magic, payload length
constexpr size_t kTrailer = 8;     // checksum

// Little-endian: the loop runs from the highest byte down, so p[0] ends up lowest; bytes 01 02 00
// 00 give 0x201 = 513.
uint32_t load32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

uint64_t load64(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// Appends the least significant byte first, the order `load64` expects.
void store64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

void truncated_object() { throw Failure("input_value: truncated object"); }
void bad_object() { throw Failure("input_value: bad object"); }

void Writer::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) data_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void Writer::u64(uint64_t v) { store64(data_, v); }

// The double's bit pattern is copied whole, so NaN payloads and -0.0 come back unchanged.
void Writer::f64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  u64(bits);
}

// A 64-bit length, then the raw bytes; an empty string takes 8 zero bytes.
void Writer::bytes(std::string_view s) {
  u64(s.size());
  data_.append(s.data(), s.size());
}

// The one bounds check on every read: it throws before `pos_` moves, so the returned pointer
// always lies inside `data_`.
const char* Reader::take(size_t n) {
  if (n > left()) truncated_object();
  const char* p = data_.data() + pos_;
  pos_ += n;
  return p;
}

uint8_t Reader::u8() { return static_cast<unsigned char>(*take(1)); }
uint32_t Reader::u32() { return load32(take(4)); }
uint64_t Reader::u64() { return load64(take(8)); }

double Reader::f64() {
  uint64_t bits = u64();
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool Reader::boolean() {
  uint8_t b = u8();
  // Only 0 and 1 are accepted; any other byte is a bad object.
  if (b > 1) bad_object();
  return b == 1;
}

std::string Reader::bytes() {
  uint64_t n = u64();
  // Checked before the cast, so `n` fits in size_t and the cast loses nothing.
  if (n > left()) truncated_object();
  const char* p = take(static_cast<size_t>(n));
  return std::string(p, static_cast<size_t>(n));
}

// Since every encoding takes at least one byte, n elements need at least n bytes; this bound keeps
// `Serial<std::vector>`'s reserve within the input's size.
size_t Reader::count() {
  uint64_t n = u64();
  if (n > left()) truncated_object();
  return static_cast<size_t>(n);
}

// Trailing bytes after the value count as a bad object.
void Reader::finish() const {
  if (pos_ != data_.size()) bad_object();
}

uint64_t checksum(std::string_view data) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : data) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string frame(std::string_view payload) {
  // The cap keeps the length within the 32-bit field written below.
  if (payload.size() > max_frame_payload) throw Failure("output_value: object too big");
  std::string out(kMagic, 4);
  uint32_t n = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  out.append(payload.data(), payload.size());
  store64(out, checksum(payload));
  return out;
}

// Once the state is complete or damaged, later bytes are dropped; otherwise each call re-checks
// the whole buffer from its start.
void Frame_buffer::feed(const char* data, size_t n) {
  if (state_ != State::incomplete) return;
  bytes_.append(data, n);
  check();
}

void Frame_buffer::check() {
  size_t have = bytes_.size();
  size_t magic = have < 4 ? have : 4;
  if (std::memcmp(bytes_.data(), kMagic, magic) != 0) {
    state_ = State::damaged;
    return;
  }
  if (have < kHeader) return;
  size_t len = load32(bytes_.data() + 4);
  // An oversize length is rejected at once rather than waiting for bytes that could never be
  // accepted.
  if (len > max_frame_payload) {
    state_ = State::damaged;
    return;
  }
  // Bytes past the trailer are not part of the payload and are discarded with the buffer.
  if (have < kHeader + len + kTrailer) return;
  std::string_view payload(bytes_.data() + kHeader, len);
  if (load64(bytes_.data() + kHeader + len) != checksum(payload)) {
    state_ = State::damaged;
    return;
  }
  payload_.assign(payload);
  state_ = State::complete;
  // The payload has been copied, so the raw bytes and their capacity are released.
  bytes_.clear();
  bytes_.shrink_to_fit();
}

}  // namespace platform
