// The failure types of korvel and their printed forms.
//
// Every failure of the system is a C++ exception derived from `platform::Exn`.
// `printed()` gives the exact text that the process runner reports in
// "failure `%s' in subprocess %i": `Failure("text")`, `Not_found`,
// `Invalid_argument("text")`, `Division_by_zero`, an assertion failure
// `File "F", line L, characters C-C+6: Assertion failed`, a match failure
// naming its source file, and the system's own named exceptions
// ("MiniSat.Unsatisfiable", "Process.Stop", ...), declared with
// KORVEL_NAMED_EXCEPTION.
#pragma once

#include <exception>
#include <string>

namespace platform {

// Escapes a string as the platform prints it inside an exception:
// \" \\ \n \t \r \b, other bytes below 32 or above 126 as \DDD.
std::string escape_string(const std::string& s);

class Exn : public std::exception {
 public:
  // The printed form of the exception.
  virtual std::string printed() const = 0;
  const char* what() const noexcept override;

 private:
  mutable std::string what_;
};

// The generic failure with a short fixed text ("empty list", "int_of_string", ...).
class Failure : public Exn {
 public:
  explicit Failure(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  std::string printed() const override;

 private:
  std::string text_;
};

class Invalid_argument : public Exn {
 public:
  explicit Invalid_argument(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  std::string printed() const override;

 private:
  std::string text_;
};

class Not_found : public Exn {
 public:
  std::string printed() const override { return "Not_found"; }
};

class Division_by_zero : public Exn {
 public:
  std::string printed() const override { return "Division_by_zero"; }
};

class End_of_file : public Exn {
 public:
  std::string printed() const override { return "End_of_file"; }
};

// A syntax error of one of the readers.
class Parse_error : public Exn {
 public:
  std::string printed() const override { return "Parse_error"; }
};

// A broken invariant: the file is the module's source name ("logic/binNat").
class Assert_failure : public Exn {
 public:
  Assert_failure(std::string file, int line, int column = 0)
      : file_(std::move(file)), line_(line), column_(column) {}
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  std::string printed() const override;

 private:
  std::string file_;
  int line_;
  int column_;
};

// An unsupported case of a match, naming its source file.
class Match_failure : public Exn {
 public:
  Match_failure(std::string file, int line, int column = 0)
      : file_(std::move(file)), line_(line), column_(column) {}
  const std::string& file() const { return file_; }
  std::string printed() const override;

 private:
  std::string file_;
  int line_;
  int column_;
};

// A failed system call: `Unix_error(EINTR, "select", "")`.
class Unix_error : public Exn {
 public:
  Unix_error(int error, std::string call, std::string argument = "")
      : error_(error), call_(std::move(call)), argument_(std::move(argument)) {}
  int error() const { return error_; }
  std::string printed() const override;

 private:
  int error_;
  std::string call_;
  std::string argument_;
};

// Base of the system's own exceptions without arguments, printed by their
// qualified name alone.
class Named : public Exn {
 public:
  explicit Named(const char* name) : name_(name) {}
  std::string printed() const override { return name_; }

 private:
  const char* name_;
};

// The printed form of any exception: korvel's own by `printed()`, memory
// exhaustion as "Out of memory", any other C++ exception by its what().
std::string printed_form(const std::exception_ptr& e);

}  // namespace platform

// Declares a named exception class CLASS printed as NAME, e.g.
//   KORVEL_NAMED_EXCEPTION(Unsatisfiable, "MiniSat.Unsatisfiable");
#define KORVEL_NAMED_EXCEPTION(CLASS, NAME) \
  class CLASS : public ::platform::Named {  \
   public:                                  \
    CLASS() : ::platform::Named(NAME) {}    \
  }

// Checks an invariant; on failure raises the assertion failure naming FILE
// (the module's source name, e.g. "logic/binNat") and the current line.
#define KORVEL_ASSERT(cond, file)                                    \
  do {                                                               \
    if (!(cond)) throw ::platform::Assert_failure((file), __LINE__); \
  } while (0)
