#pragma once
// Test environment shared by every test program: a private home for the XDG folders and the
// temporary folder, so that no test touches the real user's files.
#include <QString>

namespace qovtest {

// The private root made at start of the test program (removed at exit).
QString EnvRoot();

// The build's program folder (build/bin), where the programs, the key file and the database lie.
QString BinDir();

// The source tree's folder of test fixtures.
QString DataDir();

}  // namespace qovtest
