// Printed forms of the failure types (see failure.hpp).
#include "platform/failure.hpp"

#include <cerrno>
#include <cstring>
#include <new>

namespace platform {

// Bytes are read as unsigned, so those above 126 are escaped too, by their decimal code: byte 7
// gives "\007" and byte 200 gives "\200".
std::string escape_string(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 2);
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\b': out += "\\b"; break;
      default:
        if (c < 32 || c > 126) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03u", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// The printed form is cached in the object, so the returned pointer lasts until the next call on
// the same exception; a throwing `printed()` yields a fixed text instead.
const char* Exn::what() const noexcept {
  try {
    what_ = printed();
  } catch (...) {
    return "exception";
  }
  return what_.c_str();
}

std::string Failure::printed() const { return "Failure(\"" + escape_string(text_) + "\")"; }

std::string Invalid_argument::printed() const {
  return "Invalid_argument(\"" + escape_string(text_) + "\")";
}

// The span ends at col + width; with the default column 0 an assertion shows "characters 0-6".
static std::string location(const std::string& file, int line, int col, int width) {
  return "File \"" + file + "\", line " + std::to_string(line) + ", characters " + std::to_string(col) +
         "-" + std::to_string(col + width) + ": ";
}

std::string Assert_failure::printed() const {
  return location(file_, line_, column_, 6) + "Assertion failed";
}

std::string Match_failure::printed() const {
  return location(file_, line_, column_, 5) + "Pattern matching failed";
}

// Returns null for codes not listed, which `Unix_error::printed` shows as "EUNKNOWNERR" followed
// by the number.
static const char* errno_name(int e) {
  switch (e) {
    case EINTR: return "EINTR";
    case EAGAIN: return "EAGAIN";
    case EBADF: return "EBADF";
    case ECHILD: return "ECHILD";
    case EINVAL: return "EINVAL";
    case ENOENT: return "ENOENT";
    case EEXIST: return "EEXIST";
    case EACCES: return "EACCES";
    case ENOMEM: return "ENOMEM";
    case EPIPE: return "EPIPE";
    case EMFILE: return "EMFILE";
    case ENFILE: return "ENFILE";
    case ENOSPC: return "ENOSPC";
    case ESRCH: return "ESRCH";
    case EPERM: return "EPERM";
    case EIO: return "EIO";
    default: return nullptr;
  }
}

std::string Unix_error::printed() const {
  const char* name = errno_name(error_);
  std::string code = name ? name : "EUNKNOWNERR " + std::to_string(error_);
  return "Unix_error(" + code + ", \"" + escape_string(call_) + "\", \"" + escape_string(argument_) +
         "\")";
}

// Catch order matters: `Exn` derives from `std::exception` and must come first, as must
// `bad_alloc`; anything that is not a `std::exception` prints as "_".
std::string printed_form(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const Exn& x) {
    return x.printed();
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "_";
  }
}

}  // namespace platform
