#pragma once
// The transport that both web API clients share: the JSON body enciphered by LibAV/libzcrypt.so,
// posted, and the reply deciphered back into text. It never throws: a failed exchange becomes a
// made-up reply that the operation layer reads like a server's.
#include <QByteArray>
#include <QString>

// Set by the start-up parameter when a portal signed the user on; both request set-ups then send
// the user ID in "Credential".
extern bool SingleSignOn;

namespace qovtransport {

// What the transport needs of the windows above it. The shell fills it in once its main window
// and login window exist; until then nothing is showing and no flag is kept.
class ITransportShell {
 public:
  virtual ~ITransportShell() = default;
  virtual bool MainWindowExists() const = 0;
  virtual bool MainWindowShowing() const = 0;
  virtual bool LoginWindowExists() const = 0;
  virtual bool LoginWindowShowing() const = 0;
  // The main window's ConnectTimeOut.
  virtual void SetConnectTimeOut(bool value) = 0;
  // True while the login window lets the user cancel a waiting sign-in.
  virtual bool LetUserInput() const { return false; }
};

// Not owned; nullptr = no windows.
void SetTransportShell(ITransportShell* shell);
ITransportShell* TransportShell();

// The two clients make up slightly different replies when an exchange fails.
enum class TFailReply {
  Platform,  // {"ErrorCode":"","Message":...}
  Lesson,    // {"Result":false,"ErrorCode":"","Message":...}
};

inline constexpr int kReadTimeoutMs = 15000;
int ReadTimeoutMs();
// Tests only: a shorter read time-out (0 restores the program's).
void SetReadTimeoutForTests(int ms);

inline const QString kTimeoutMessage = QStringLiteral("连接服务器超时。");
inline const QString kTimeoutReloginMessage = QStringLiteral("连接服务器超时，请重新登录！");

struct TExchange {
  QString url;
  QByteArray body;   // UTF-8 JSON text; empty for builders without request fields
  QString loginKey;  // "Identity"; not sent when empty
  bool singleSignOn = false;
  qint64 credentialUserID = 0;  // "Credential", sent only with singleSignOn
  QByteArray cipherKey;         // the string cipher's default key
  TFailReply failReply = TFailReply::Platform;
  // A reply body of no bytes is an answer that said nothing (an empty reply), not a lost
  // connection: the sign-in then tells the user the reply could not be read instead of a time-out.
  bool emptyBodyIsReply = false;
};

// One exchange. Returns the plain reply text (before any reply filter), an empty text when
// nothing usable came back, or the made-up time-out reply.
QString SendRequest(const TExchange& exchange);

// The reply body as it came: its 4-byte length word, then the cipher text. True when the body is
// well formed enough to be an answer (plain := the deciphered text, empty when it does not
// decipher); false with failure set when no answer came (too short, a negative length).
bool OpenReply(const QByteArray& body, const QByteArray& cipherKey, QString& plain, QString& failure);

}  // namespace qovtransport
