// Not called by a korvel run: library code, built and tested with the rest.
// Tovra::Xsltproc: pipes a text through the XSLT processor xsltproc.
//
// The processor runs without a shell: the first "xsltproc" in PATH (the
// path found when the library was built if there is none), the words of the
// argument text and "-", so that it reads its document from standard input.
// The words are split as a shell splits them, quoting included (single
// quotes, double quotes, backslash), but nothing is expanded: no variables,
// no globs, no commands; ';' and '|' are plain characters. Its standard input and output are pipes,
// its standard error is ours.
//
// The input is written while the output is read (one poll over both
// pipes), so a processor that writes much before it has read all of its
// input cannot block on a full pipe while we block on the other one. A
// processor that stops reading early (a failing one) ends the writing: the
// broken pipe is not a signal that kills us, and whatever the processor
// wrote is the result. Its exit status is not examined. The process is
// always reaped and both pipes closed, also when a system call fails.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace Tovra::Xsltproc {

// The size of one read.
inline constexpr int chunk_size = 1024;
// The name of the processor, looked up in PATH.
extern const char* const command;
// Its path when PATH has none: the one found when the library was built.
extern const char* const fallback;
// The processor's path: the first executable `command` in PATH, else
// `fallback`.
std::string program();

// A running processor: its pid, the read end of its standard output
// (`reader`) and the write end of its standard input (`writer`); -1 once
// closed.
struct Process {
  pid_t pid = -1;
  int reader = -1;
  int writer = -1;
};

// Closes both pipes and waits for the process. An abnormal end is reported
// on standard error: "exited with status %i", "killed by signal %i" or
// "stopped by signal %i".
void close(Process& p);
// Writes the whole text to the descriptor.
void write(int fd, const std::string& text);
// Everything up to end of file, read in chunks of chunk_size bytes.
std::string read(int fd);

// The processor's standard output for the input text.
std::string translate(const std::string& args, const std::string& text);
std::string translate(const std::string& text);

namespace detail {
// The words of the argument text, split and unquoted as a shell does:
// blanks, tabs and newlines separate words; '...' keeps everything
// literally; "..." keeps everything but a backslash before " \ $ ` or a
// newline; a backslash outside quotes makes the next character literal (a
// backslash-newline is dropped). An unterminated quote is a Failure.
std::vector<std::string> split_words(const std::string& text);
// The argument vector for the argument text: program(), its words, "-".
std::vector<std::string> arguments(const std::string& args);
// Starts argv[0] (an absolute path) with pipes on its standard input and
// output.
Process open(const std::vector<std::string>& argv);
// Runs argv[0] (an absolute path), feeds it the text while reading its
// output, reaps it and returns the output.
std::string feed(const std::vector<std::string>& argv, const std::string& text);
}  // namespace detail

}  // namespace Tovra::Xsltproc
