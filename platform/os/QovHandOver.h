#pragma once
// What a program's front and its image agree on: plain C++ constants, no library (the front links
// the C library alone).
//
// Every local user can read a running program's command line in /proc/PID/cmdline, from exec on;
// its environment in /proc/PID/environ only the same user (and root) can read. A program that is
// given a secret as its first argument (the portal's start-up parameter) is installed as a small
// front under the program's name and its image beside it, named with the suffix below: the front
// starts in well under a millisecond, moves the argument into the variable below and executes the
// image, which reads the variable before anything else and goes on as if it had been given the
// argument.

// The environment variable that hands the start-up parameter down, from the front to its image and
// from the launcher to the main program.
inline constexpr char kHandedParamVariable[] = "QOV_STARTUP_PARAM";

// The image of a program with a front: the front's own file name followed by this.
inline constexpr char kProgramImageSuffix[] = ".bin";

// A front carries an ELF note of the suite's (name "Qov") of this type, with the text "front": the
// launcher installs a file in a front's place only when it is a front.
inline constexpr unsigned kFrontNoteType = 2;
