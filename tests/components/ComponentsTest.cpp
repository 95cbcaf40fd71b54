// The component registry, the library's registration and CreateComponent, with private XDG folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <dlfcn.h>

#include "ComponentRegistry.h"
#include "CreateComponent.h"
#include "LumenoLib_TLB.h"
#include "TestEnv.h"

namespace {

// The registration tests look for this class key, and CreateFrom writes it by hand. The default
// value of its InprocServer32 subkey is the path of the library to load.
const QString kClassKey = QStringLiteral("CLSID\\{E431C5E1-3D02-4A09-BC04-8455023FFC5C}");
const QString kInprocKey = kClassKey + QStringLiteral("\\InprocServer32");

// Private user and machine folders for one test; the old values come back afterwards.
class TXdgFolders {
 public:
  // The old values are read in the initialiser list, before the body overwrites them. The private
  // machine folder stands ahead of /etc/xdg in the list, so it takes precedence over the system's
  // own folder.
  TXdgFolders() : FOldHome(qgetenv("XDG_CONFIG_HOME")), FOldDirs(qgetenv("XDG_CONFIG_DIRS")) {
    QDir().mkpath(FDir.path() + "/user");
    QDir().mkpath(FDir.path() + "/machine");
    qputenv("XDG_CONFIG_HOME", (FDir.path() + "/user").toUtf8());
    qputenv("XDG_CONFIG_DIRS", (FDir.path() + "/machine:/etc/xdg").toUtf8());
  }
  // Runs before FDir is destroyed, so the variables stop pointing at the folder before it is
  // deleted. A variable that was unset at the start comes back set but empty, which the XDG rules
  // treat as unset.
  ~TXdgFolders() {
    qputenv("XDG_CONFIG_HOME", FOldHome);
    qputenv("XDG_CONFIG_DIRS", FOldDirs);
  }
  QString Path() const { return FDir.path(); }

 private:
  QTemporaryDir FDir;
  QByteArray FOldHome, FOldDirs;
};

// Loads the library once per process and keeps it loaded for all tests. RTLD_NOW makes an
// unresolved symbol fail here instead of at a later call, and RTLD_LOCAL keeps the library's
// symbols out of the global scope.
void* Lumeno() {
  static void* h = dlopen(QOV_LUMENO_PATH, RTLD_NOW | RTLD_LOCAL);
  return h;
}

// The cast checks nothing: F must match the signature of the exported function. The result is null
// when the name is not exported.
template <class F>
F Entry(const char* name) {
  return reinterpret_cast<F>(dlsym(Lumeno(), name));
}

// An unreadable file and an empty one both give an empty string, so a caller that compares texts
// must rule that out itself.
QString ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString Module() {
  return QFileInfo(QStringLiteral(QOV_LUMENO_PATH)).absoluteFilePath();
}

}  // namespace

TEST(LumenoEntryPoints, AllFiveAreExportedByName) {
  // This must come first: with glibc a null handle makes dlsym search the global scope, and the
  // checks below would no longer be about this library.
  ASSERT_NE(Lumeno(), nullptr) << dlerror();
  for (const char* name :
       {"DllCanUnloadNow", "DllGetClassObject", "DllInstall", "DllRegisterServer", "DllUnregisterServer"})
    EXPECT_NE(dlsym(Lumeno(), name), nullptr) << name;
  // Nothing of the library's insides leaks into the process's symbol space.
  EXPECT_EQ(dlsym(Lumeno(), "_ZN12CFilePreview14ClearPreviewerEv"), nullptr);
}

// One row of the table: the UTF-16 command line given to DllInstall, which may be null, and the
// registry that must receive the entries.
struct TInstallCase {
  const char16_t* CommandLine;
  TRegistryScope Expected;
};

class LumenoInstall : public ::testing::TestWithParam<TInstallCase> {};

// Looks at both registries after each step, so an entry written to the wrong one, or to both,
// fails the case as well.
TEST_P(LumenoInstall, CommandLineChoosesTheRegistry) {
  TXdgFolders xdg;
  auto install = Entry<TDllInstall>("DllInstall");
  ASSERT_EQ(install(true, GetParam().CommandLine), S_OK);
  TComponentRegistry user(TRegistryScope::User), machine(TRegistryScope::Machine);
  ASSERT_TRUE(user.Load());
  ASSERT_TRUE(machine.Load());
  const bool perUser = GetParam().Expected == TRegistryScope::User;
  EXPECT_EQ(user.KeyExists(kInprocKey), perUser);
  EXPECT_EQ(machine.KeyExists(kInprocKey), !perUser);
  EXPECT_EQ((perUser ? user : machine).Value(kInprocKey), Module());

  ASSERT_EQ(install(false, GetParam().CommandLine), S_OK);
  // The objects still hold what they read after the install, so both files are read again to see
  // the removal.
  ASSERT_TRUE(user.Load());
  ASSERT_TRUE(machine.Load());
  EXPECT_FALSE(user.KeyExists(kInprocKey));
  EXPECT_FALSE(machine.KeyExists(kInprocKey));
}

// The word "user" matches in any letter case but only as a whole: "users" goes to the machine
// registry, as do an empty and a null command line.
INSTANTIATE_TEST_SUITE_P(Table, LumenoInstall,
                         ::testing::Values(TInstallCase{u"user", TRegistryScope::User},
                                           TInstallCase{u"USER", TRegistryScope::User},
                                           TInstallCase{u"uSeR", TRegistryScope::User},
                                           TInstallCase{u"users", TRegistryScope::Machine},
                                           TInstallCase{u"", TRegistryScope::Machine},
                                           TInstallCase{nullptr, TRegistryScope::Machine}));

TEST(LumenoRegistration, WritesTheGoldenEntries) {
  TXdgFolders xdg;
  ASSERT_EQ(Entry<TDllInstall>("DllInstall")(true, u"user"), S_OK);
  QString text = ReadAll(TComponentRegistry::FileName(TRegistryScope::User));
  // The module's path goes first because it contains the folder's path. The other way round,
  // /x/libLumeno.so would become @DIR@/libLumeno.so and @MODULE@ would never appear.
  text.replace(Module(), QStringLiteral("@MODULE@"));
  text.replace(QFileInfo(Module()).absolutePath(), QStringLiteral("@DIR@"));
  const QString golden = ReadAll(qovtest::DataDir() + "/components/lumeno-registered.ini");
  // Without this, a missing golden file would read as empty text and could match an equally empty
  // registration.
  ASSERT_FALSE(golden.isEmpty());
  EXPECT_EQ(text.toStdString(), golden.toStdString());
}

TEST(LumenoRegistration, UnregisteringKeepsTheParentsAndForeignEntries) {
  TXdgFolders xdg;
  {
    TComponentRegistry machine(TRegistryScope::Machine);
    machine.SetDefault(QStringLiteral("CLSID\\{11111111-2222-3333-4444-555555555555}"),
                       QStringLiteral("other"));
    ASSERT_TRUE(machine.Save());
  }
  ASSERT_EQ(Entry<TDllRegisterServer>("DllRegisterServer")(), S_OK);
  // Registering twice replaces, it does not pile up.
  ASSERT_EQ(Entry<TDllRegisterServer>("DllRegisterServer")(), S_OK);
  {
    // Another program took ".pdf" over since: its entry stays when we go.
    TComponentRegistry machine(TRegistryScope::Machine);
    // Loading before the change keeps the library's entries in the saved file; only the default
    // value for ".pdf" differs afterwards.
    ASSERT_TRUE(machine.Load());
    machine.SetDefault(PreviewHandlerKey(QStringLiteral(".pdf")),
                       QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    ASSERT_TRUE(machine.Save());
  }
  ASSERT_EQ(Entry<TDllUnregisterServer>("DllUnregisterServer")(), S_OK);
  TComponentRegistry machine(TRegistryScope::Machine);
  ASSERT_TRUE(machine.Load());
  QStringList keys = machine.Keys();
  keys.sort();
  // The class's own keys are gone. The shared parents AppID and CLSID stay even when empty, as do
  // the foreign class and the ".pdf" entry that no longer names our class.
  EXPECT_EQ(keys.join(u'|').toStdString(),
            ".pdf\\shellex\\{8895b1c6-b41f-4c1c-a562-0d564250836f}|AppID|CLSID|"
            "CLSID\\{11111111-2222-3333-4444-555555555555}");
}

TEST(LumenoRegistration, UnwritableMachineFolderFailsAndLeavesNothing) {
  TXdgFolders xdg;
  // A folder below a plain file can never be made, even by root.
  QFile blocker(xdg.Path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  qputenv("XDG_CONFIG_DIRS", (xdg.Path() + "/blocker/etc").toUtf8());
  EXPECT_TRUE(FAILED(Entry<TDllInstall>("DllInstall")(true, u"users")));
  EXPECT_TRUE(FAILED(Entry<TDllRegisterServer>("DllRegisterServer")()));
  EXPECT_FALSE(QFileInfo::exists(TComponentRegistry::FileName(TRegistryScope::Machine)));
  // A failed machine registration must not fall back to the user's registry. Load succeeds here
  // although no file was ever written.
  TComponentRegistry user(TRegistryScope::User);
  ASSERT_TRUE(user.Load());
  EXPECT_TRUE(user.Keys().isEmpty());
}

TEST(ComponentRegistry, UserEntriesComeFirstAndTextIsUtf8) {
  TXdgFolders xdg;
  TComponentRegistry machine(TRegistryScope::Machine), user(TRegistryScope::User);
  machine.SetDefault(QStringLiteral("Key\\A"), QStringLiteral("machine"));
  machine.SetDefault(QStringLiteral("Key\\B"), QStringLiteral("类型库 machine"));
  // Differs from the machine's key only in letter case. The lookup of "KEY\A" below must match
  // both and return the user's value.
  user.SetDefault(QStringLiteral("key\\a"), QStringLiteral("user"));
  // The line break and the backslash are characters the file format must escape to return the
  // value unchanged.
  user.SetValue(QStringLiteral("Key\\C"), QStringLiteral("Multi"), QStringLiteral("line one\nline two\\end"));
  ASSERT_TRUE(machine.Save());
  ASSERT_TRUE(user.Save());
  EXPECT_EQ(RegistryLookup(QStringLiteral("KEY\\A")), QStringLiteral("user"));
  EXPECT_EQ(RegistryLookup(QStringLiteral("Key\\B")), QStringLiteral("类型库 machine"));
  EXPECT_EQ(RegistryLookup(QStringLiteral("Key\\C"), QStringLiteral("multi")),
            QStringLiteral("line one\nline two\\end"));
  // Starts as true so that the lookup has to clear it.
  bool found = true;
  EXPECT_TRUE(RegistryLookup(QStringLiteral("Key\\D"), kRegDefault, &found).isNull());
  EXPECT_FALSE(found);
}

TEST(ComponentRegistry, GarbledFileKeepsTheLinesThatRead) {
  TXdgFolders xdg;
  const QString file = TComponentRegistry::FileName(TRegistryScope::User);
  // QFile does not create missing parent folders.
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      QByteArray("\xff\xfe\x00garbage\n=no key\n[unclosed\nname=before any key\n[Good\\Key]\n@=value\n"
                 "no equals sign\n[]\n@=empty key\n\x01\x02\x03",
                 120));
  f.close();
  // The one well-formed section is read despite the broken lines around it, while a header without
  // its closing bracket creates no key.
  EXPECT_EQ(RegistryLookup(QStringLiteral("Good\\Key")), QStringLiteral("value"));
  EXPECT_FALSE(RegistryKeyExists(QStringLiteral("unclosed")));
}

// A program folder of its own: a copy of the library inside, one outside, and a link inside that
// points outside.
class CreateComponentFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    FProgram = FRoot.path() + "/program";
    FOutside = FRoot.path() + "/outside";
    QDir().mkpath(FProgram);
    QDir().mkpath(FOutside);
    ASSERT_TRUE(QFile::copy(Module(), FProgram + "/libLumeno.so"));
    ASSERT_TRUE(QFile::copy(Module(), FOutside + "/libLumeno.so"));
    ASSERT_TRUE(QFile::link(FOutside + "/libLumeno.so", FProgram + "/libLink.so"));
    SetComponentFolder(FProgram);
  }
  // GoogleTest calls this even when an ASSERT in SetUp failed, so the program folder set for one
  // test does not carry over to the next.
  void TearDown() override { SetComponentFolder(QString()); }

  // Registers library as the class's module in the private user registry, replacing the path of
  // the previous call, then tries to create the object. A created object is released at once, as
  // only the result code matters. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  HRESULT CreateFrom(const QString& library) {
    TComponentRegistry user(TRegistryScope::User);
    user.Load();
    user.SetDefault(kInprocKey, library);
    EXPECT_TRUE(user.Save());
    void* out = nullptr;
    const HRESULT hr = CreateComponent(LumenoLib::CLSID_FilePreview, LumenoLib::IID_IFilePreview, &out);
    if (out) static_cast<IFilePreview*>(out)->Release();
    return hr;
  }

  TXdgFolders FXdg;
  QTemporaryDir FRoot;
  QString FProgram, FOutside;
};

// The first case shows that creation works at all, so the refusals below come from the path. The
// link and the ".." path both start with the program folder but lead out of it. The bare name is
// refused although a file of that name lies in the folder.
TEST_F(CreateComponentFolder, LoadsOnlyFromInsideTheProgramFolder) {
  EXPECT_EQ(CreateFrom(FProgram + "/libLumeno.so"), S_OK);
  EXPECT_EQ(CreateFrom(FOutside + "/libLumeno.so"), E_ACCESSDENIED);
  EXPECT_EQ(CreateFrom(FProgram + "/libLink.so"), E_ACCESSDENIED);
  EXPECT_EQ(CreateFrom(FProgram + "/../outside/libLumeno.so"), E_ACCESSDENIED);
  EXPECT_EQ(CreateFrom(QStringLiteral("libLumeno.so")), E_ACCESSDENIED);
  EXPECT_EQ(CreateFrom(FProgram + "/missing.so"), E_ACCESSDENIED);
}

TEST_F(CreateComponentFolder, UnregisteredClassIsReported) {
  // A non-null start value shows that a failed call resets the pointer.
  void* out = reinterpret_cast<void*>(1);
  QString error;
  EXPECT_EQ(CreateComponent(QUuid::createUuid(), IID_IUnknown, &out, &error), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(error.isEmpty());
}

// Nothing is registered in the private folders, so the wrapper holds no object: its queries answer
// -1, and ClearPreviewer must merely return without crashing.
TEST_F(CreateComponentFolder, WrapperWithoutRegistrationIsNotCreated) {
  TFilePreview preview;
  EXPECT_FALSE(preview.IsCreated());
  EXPECT_FALSE(preview.CreateError().isEmpty());
  EXPECT_EQ(preview.Preview(QStringLiteral("a.docx")), -1);
  EXPECT_EQ(preview.IsPreviewExist(QStringLiteral("a.docx")), -1);
  preview.ClearPreviewer();
}

struct TRegSvrCase {
  QStringList Args;
  int ExitCode;
  bool UserRegistered;
};

TEST(QovRegSvr, RegistersUnregistersAndRefuses) {
  TXdgFolders xdg;
  QTemporaryDir outside;
  ASSERT_TRUE(QFile::copy(Module(), outside.path() + "/libLumeno.so"));
  // The order matters, as all rows share one registry. The first row registers and the second
  // removes that entry, so the three refusals start from an empty state and show that a refused
  // run writes nothing.
  const QList<TRegSvrCase> cases = {
      {{"-i:user", "-n", "libLumeno.so"}, 0, true},
      {{"-u", "-i:user", "-n", "libLumeno.so"}, 0, false},
      {{"-i:user", "-n", outside.path() + "/libLumeno.so"}, 3, false},
      {{"-n", "libLumeno.so"}, 1, false},
      {{"-i:user", "-n", "libMissing.so"}, 3, false},
  };
  for (const TRegSvrCase& c : cases) {
    QProcess p;
    // The child inherits the XDG variables set by TXdgFolders, so it writes to the same private
    // registry that is read below.
    p.start(QStringLiteral(QOV_REGSVR_PATH), c.Args);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), c.ExitCode) << c.Args.join(' ').toStdString();
    TComponentRegistry user(TRegistryScope::User);
    ASSERT_TRUE(user.Load());
    EXPECT_EQ(user.KeyExists(kInprocKey), c.UserRegistered) << c.Args.join(' ').toStdString();
  }
}
