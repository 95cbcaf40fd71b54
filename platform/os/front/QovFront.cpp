// The front of a program whose first argument is a secret: installed under the program's name, it
// takes that argument off the command line before any library is loaded and executes the program's
// image beside it (the same file name with the image suffix) with the argument in the environment.
// It judges nothing: a blank, garbled or missing parameter reaches the image, whose own checks and
// messages (and single-instance guard) apply as they stand.
//
// Linked statically against the C library alone, so that between exec and its first statement,
// which blanks the argument, there is no dynamic loader: that is the whole time the argument shows
// on a command line.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "QovHandOver.h"

// This file is a front (note "Qov" of type kFrontNoteType, QovHandOver.h): an update installs a
// file in its place only when that file is a front too.
__asm__(
    ".pushsection .note.qov.front,\"a\",@note\n"
    ".balign 4\n"
    ".long 4\n"
    ".long 6\n"
    ".long 2\n"
    ".asciz \"Qov\"\n"
    ".asciz \"front\"\n"
    ".balign 4\n"
    ".popsection\n");

namespace {

void Say(const char* s) {
  for (size_t n = strlen(s); n > 0;) {
    const ssize_t w = ::write(2, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

void Say(const char* a, const char* b, const char* c) {
  Say(a);
  Say(b);
  Say(c);
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, before a system call that could let the scheduler in: the argument goes into the
  // environment and its bytes on the command line become zero bytes. (The image's exec can wait a
  // while for a processor, with this process's command line still readable.) An empty argument
  // carries nothing and stays where it is, so the image tells it from none. A parameter already
  // handed down (the launcher's) is the one the image reads; the argument is dropped all the same.
  if (argc >= 2 && argv[1][0] != '\0') {
    const char* handed = ::getenv(kHandedParamVariable);
    if ((!handed || !*handed) && ::setenv(kHandedParamVariable, argv[1], 1) != 0) {
      const char* why = strerror(errno);
      memset(argv[1], 0, strlen(argv[1]));
      Say("cannot hand the start-up parameter on: ", why, "\n");
      return 127;
    }
    memset(argv[1], 0, strlen(argv[1]));
    for (int i = 1; i < argc; ++i) argv[i] = argv[i + 1];
  }

  // The image lies beside the front's file itself (not beside a link to it, nor wherever argv[0]
  // points).
  static const char kDeleted[] = " (deleted)";
  char image[PATH_MAX];
  const size_t room = sizeof(image) - sizeof(kProgramImageSuffix);
  const ssize_t n = ::readlink("/proc/self/exe", image, room);
  if (n <= 0 || size_t(n) >= room) {
    Say("cannot find this program's own file: ", n < 0 ? strerror(errno) : "name too long", "\n");
    return 127;
  }
  size_t length = size_t(n);
  // A front replaced by an update while it starts still names the new file.
  const size_t tail = sizeof(kDeleted) - 1;
  if (length > tail && memcmp(image + length - tail, kDeleted, tail) == 0) length -= tail;
  memcpy(image + length, kProgramImageSuffix, sizeof(kProgramImageSuffix));

  char* bare[] = {image, nullptr};
  ::execv(image, argc >= 1 ? argv : bare);
  const char* why = strerror(errno);
  Say("cannot start ", image, ": ");
  Say(why, "\n", "");
  return 127;
}
