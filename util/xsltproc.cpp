/*
 * Runs an external XSLT processor as a child process joined by two pipes and returns what it
 * prints for a given input text. translate splits the argument string into words as a shell would,
 * puts the program path in front and "-" at the end, and feed starts the child with SIGPIPE
 * blocked, writes the text through a non-blocking pipe while polling for and collecting the
 * output, and reaps the child at the end. Owner keeps the child from outliving an exception, and
 * No_sigpipe keeps a processor that stops reading from ending this process. open, close, write and
 * read give a blocking path where the caller drives the pipes and must call close itself.
 */
#include "util/xsltproc.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/failure.hpp"
#include "platform/format.hpp"
#include "platform/posix.hpp"

#ifndef KORVEL_XSLTPROC_PROGRAM
// The fallback handed to find_program; a build can set another path by defining the macro
// beforehand.
#define KORVEL_XSLTPROC_PROGRAM "/usr/bin/xsltproc"
#endif

namespace Tovra::Xsltproc {

const char* const command = "xsltproc";
const char* const fallback = KORVEL_XSLTPROC_PROGRAM;

// Looked up again on every call, as arguments calls it for each translation.
std::string program() { return platform::posix::find_program(command, fallback); }

namespace {

void close_fd(int& fd) noexcept {
  // Setting fd to -1 makes a second call a no-op, which Owner's destructor and close rely on after
  // feed has closed an end.
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  int e = platform::posix::reap(pid, &status);
  // A failed reap throws; otherwise the raw wait status is returned for the W* macros to decode.
  if (e != 0) throw platform::Unix_error(e, "waitpid");
  return status;
}

// Owns a started processor until it has been reaped: on an exception the
// pipes are closed and the process is ended and reaped.
class Owner {
 public:
  explicit Owner(Process p) : p_(p) {}
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  ~Owner() {
    if (p_.pid < 0) return;
    // Nothing needs doing once release has set pid to -1; otherwise the pipes are closed before
    // the child is ended.
    close_fd(p_.writer);
    close_fd(p_.reader);
    platform::posix::terminate(p_.pid);
  }
  // A reference, so feed's close_fd calls through it update the owned Process and the destructor
  // then skips the ends already closed.
  Process& get() { return p_; }
  // The process has been reaped.
  void release() { p_.pid = -1; }

 private:
  Process p_;
};

// Blocks SIGPIPE for the length of the feeding, so that a processor that
// stops reading gives EPIPE instead of ending us. A SIGPIPE that the feeding
// itself raised is taken off the pending set again.
class No_sigpipe {
 public:
  // was_pending_ is declared before block_, so the pending check runs before SIGPIPE is blocked
  // and sees only what was pending before the feeding.
  No_sigpipe() : was_pending_(platform::posix::is_pending(SIGPIPE)), block_({SIGPIPE}) {}
  No_sigpipe(const No_sigpipe&) = delete;
  No_sigpipe& operator=(const No_sigpipe&) = delete;
  // Runs while SIGPIPE is still blocked; block_ then restores the mask.
  ~No_sigpipe() {
    // A SIGPIPE that was already pending before the feeding is left for the caller.
    if (raised_ && !was_pending_) platform::posix::discard_pending(SIGPIPE);
  }
  void raised() { raised_ = true; }
  // The signal mask in force before the block, which feed hands to spawn.
  const sigset_t& saved() const { return block_.saved(); }

 private:
  bool was_pending_;
  platform::posix::Signal_block block_;
  bool raised_ = false;
};

// Both pipes are close-on-exec, and the parent always closes the child's ends, so the reader sees
// end of file once the child exits and the child sees end of file once the writer is closed.
Process spawn(const std::vector<std::string>& argv, const sigset_t* mask) {
  int to_child[2], from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) throw platform::Unix_error(errno, "pipe");
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(to_child[0]);
    ::close(to_child[1]);
    throw platform::Unix_error(e, "pipe");
  }
  pid_t pid = -1;
  int e = 0;
  // An empty argv starts nothing and is reported as EINVAL under an empty program name.
  if (argv.empty()) {
    e = EINVAL;
  } else {
    try {
      int exec_error = 0;
      pid = platform::posix::spawn(argv[0], argv, to_child[0], from_child[1], -1, {}, nullptr, mask,
                                   &exec_error);
      // The exec failed in a child that was already created, so it is reaped before the error is
      // raised.
      if (exec_error != 0) {
        platform::posix::reap(pid);
        e = exec_error;
      }
    } catch (const platform::Unix_error& u) {
      e = u.error();
    }
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (e != 0) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    throw platform::Unix_error(e, "create_process", argv.empty() ? "" : argv[0]);
  }
  // The parent keeps the read end of the child's output and the write end of its input.
  return Process{pid, from_child[0], to_child[1]};
}

}  // namespace

namespace detail {

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;  // a word has begun (also an empty quoted one)
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      ++i;
    } else if (c == '\'') {
      // Nothing is escaped between single quotes, and adjacent parts join into one word: ab'cd'
      // gives abcd.
      size_t close = text.find('\'', i + 1);
      if (close == std::string::npos)
        throw platform::Failure("xsltproc: unterminated quote in the arguments");
      word.append(text, i + 1, close - i - 1);
      in_word = true;
      i = close + 1;
    } else if (c == '"') {
      size_t k = i + 1;
      for (;; ++k) {
        if (k >= n) throw platform::Failure("xsltproc: unterminated quote in the arguments");
        char d = text[k];
        if (d == '"') break;
        // Only a backslash before ", \, $, ` or a newline escapes inside double quotes; before any
        // other character both the backslash and that character are kept.
        if (d == '\\' && k + 1 < n) {
          char e = text[k + 1];
          if (e == '\n') {
            ++k;
            continue;
          }
          if (e == '"' || e == '\\' || e == '$' || e == '`') {
            word += e;
            ++k;
            continue;
          }
        }
        word += d;
      }
      in_word = true;
      i = k + 1;
    } else if (c == '\\' && i + 1 < n) {
      // An escaped newline joins lines; any other escaped character is
      // itself.
      if (text[i + 1] != '\n') {
        word += text[i + 1];
        in_word = true;
      }
      // Skips the backslash and the character it escapes; a backslash at the very end falls
      // through to the last branch and is kept as itself.
      i += 2;
    } else {
      word += c;
      in_word = true;
      ++i;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

std::vector<std::string> arguments(const std::string& args) {
  // With args --param x 1 the result is the program path, --param, x, 1 and "-", the final "-"
  // standing for the document that comes through the pipe.
  std::vector<std::string> argv{program()};
  for (std::string& w : split_words(args)) argv.push_back(std::move(w));
  argv.push_back("-");
  return argv;
}

// Starts the child without blocking SIGPIPE; the caller then owns the pipes and the process until
// close.
Process open(const std::vector<std::string>& argv) { return spawn(argv, nullptr); }

}  // namespace detail

void close(Process& p) {
  // Both ends are closed before waiting, so a child still reading its input gets end of file
  // instead of waiting forever.
  close_fd(p.writer);
  close_fd(p.reader);
  // A second call finds both descriptors at -1 and pid -1 and returns here.
  if (p.pid < 0) return;
  int status = wait_for(p.pid);
  p.pid = -1;
  if (WIFEXITED(status)) {
    // An abnormal end is only reported on standard error; close does not throw for it.
    if (WEXITSTATUS(status) != 0) platform::eprintf("exited with status %i\n%!", WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    platform::eprintf("killed by signal %i\n%!", WTERMSIG(status));
  } else if (WIFSTOPPED(status)) {
    platform::eprintf("stopped by signal %i\n%!", WSTOPSIG(status));
  }
}

void write(int fd, const std::string& text) {
  size_t pos = 0;
  // Loops because one write can take only part of the text; an interrupted write is retried.
  while (pos < text.size()) {
    ssize_t w = ::write(fd, text.data() + pos, text.size() - pos);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw platform::Unix_error(errno, "write");
    }
    pos += static_cast<size_t>(w);
  }
}

std::string read(int fd) {
  std::string buffer;
  // Only a capacity hint; longer output keeps growing the buffer.
  buffer.reserve(1048576);
  char chunk[chunk_size];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw platform::Unix_error(errno, "read");
    }
    // End of file, once the child has closed its output.
    if (n == 0) return buffer;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

namespace detail {

std::string feed(const std::vector<std::string>& argv, const std::string& text) {
  No_sigpipe no_sigpipe;
  Owner owner(spawn(argv, &no_sigpipe.saved()));
  Process& p = owner.get();
  size_t pos = 0;
  // Empty text closes the input at once, so the processor sees end of file and the loop only
  // reads.
  if (text.empty()) close_fd(p.writer);
  // Non-blocking, so a write bigger than the pipe can hold returns early instead of blocking while
  // the processor waits for its output to be drained.
  if (p.writer >= 0 && fcntl(p.writer, F_SETFL, fcntl(p.writer, F_GETFL) | O_NONBLOCK) != 0)
    throw platform::Unix_error(errno, "fcntl");
  std::string out;
  out.reserve(1048576);
  char chunk[chunk_size];
  while (p.reader >= 0 || p.writer >= 0) {
    pollfd fds[2];
    nfds_t n = 0;
    // The poll array holds only the ends still open, so their positions vary between rounds.
    int out_at = -1, in_at = -1;  // positions of the reader and the writer
    if (p.reader >= 0) {
      out_at = static_cast<int>(n);
      fds[n++] = pollfd{p.reader, POLLIN, 0};
    }
    if (p.writer >= 0) {
      in_at = static_cast<int>(n);
      fds[n++] = pollfd{p.writer, POLLOUT, 0};
    }
    // No timeout: the loop waits as long as the child keeps either pipe open.
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      throw platform::Unix_error(errno, "select");
    }
    if (in_at >= 0 && fds[in_at].revents != 0) {
      // At most 65536 bytes per write, then poll again.
      size_t len = std::min<size_t>(text.size() - pos, 65536);
      ssize_t w = ::write(p.writer, text.data() + pos, len);
      if (w < 0) {
        // The rest of the text is dropped, and output already produced is still read to the end.
        if (errno == EPIPE) {
          // The processor stopped reading.
          no_sigpipe.raised();
          close_fd(p.writer);
        } else if (errno != EINTR && errno != EAGAIN) {
          // EAGAIN means the pipe filled meanwhile; poll is asked again.
          throw platform::Unix_error(errno, "write");
        }
      } else {
        pos += static_cast<size_t>(w);
        if (pos == text.size()) close_fd(p.writer);
      }
    }
    // revents is also set for a hang-up, which the read then sees as end of file.
    if (out_at >= 0 && fds[out_at].revents != 0) {
      ssize_t r = ::read(p.reader, chunk, sizeof chunk);
      if (r < 0) {
        if (errno != EINTR && errno != EAGAIN) throw platform::Unix_error(errno, "read");
      } else if (r == 0) {
        close_fd(p.reader);
      } else {
        out.append(chunk, static_cast<size_t>(r));
      }
    }
  }
  // The wait status is not examined here; only a failure to reap throws, and then Owner still ends
  // the child.
  wait_for(p.pid);
  // Reaped, so the destructor must neither close nor terminate anything.
  owner.release();
  return out;
}

}  // namespace detail

std::string translate(const std::string& args, const std::string& text) {
  return detail::feed(detail::arguments(args), text);
}

// With no extra arguments the command is just the program path and "-".
std::string translate(const std::string& text) { return translate("", text); }

}  // namespace Tovra::Xsltproc
