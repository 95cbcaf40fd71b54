/*
 * Answers the requests of the embedded Flash player page, so that a movie plays in a web view
 * without a server. RegisterMovie files a movie's path under a random token in FMovies and returns
 * the page address carrying that token; a viewer loads this address and passes it to Forget when
 * done. The page built by PlayerPage then asks for Ruffle's files and for its movie, and
 * requestStarted turns each path into bytes or a failure. The tokens live in the one handler that
 * Instance returns, so a movie has to be registered before its page loads.
 */
#include "TFlashSchemeHandler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

#include "TWebPage.h"
#include "ViewerStartup.h"

namespace {

// 256 MiB, or 268,435,456 bytes. The limit exists because a movie is read into memory whole before
// it is sent; a file of exactly this size still passes.
constexpr qint64 kMaxMovieBytes = 256LL * 1024 * 1024;

QString RuffleDir() {
  const QByteArray forced = qgetenv("QOV_BIN_DIR");
  // An unset and an empty QOV_BIN_DIR are treated alike: both fall back to the program's own
  // folder.
  const QString bin =
      forced.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(forced);
  return bin + QStringLiteral("/ruffle");
}

void Reply(QWebEngineUrlRequestJob* job, const QByteArray& mime, const QByteArray& body) {
  // The job reads the buffer after this function has returned, so the buffer belongs to the job
  // and goes with it. It must be open for reading before it is handed over.
  auto* buffer = new QBuffer(job);
  buffer->setData(body);
  buffer->open(QIODevice::ReadOnly);
  job->reply(mime, buffer);
}

}  // namespace

TFlashSchemeHandler* TFlashSchemeHandler::Instance() {
  static QPointer<TFlashSchemeHandler> handler;
  // The profile owns the handler. Should the profile be destroyed, the QPointer turns null and the
  // next call installs a new handler, with no movies registered.
  if (!handler) {
    handler = new TFlashSchemeHandler(ViewerWebProfile());
    ViewerWebProfile()->installUrlSchemeHandler(kFlashScheme, handler);
  }
  return handler;
}

TFlashSchemeHandler::TFlashSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

// The file is not looked at here; a missing one shows only when the page asks for it. Registering
// the same file twice gives two tokens, so one viewer's Forget leaves the other's movie playable.
// With token 1f the address ends in /player.html?movie=1f, and the page requests /movie/1f.swf.
QUrl TFlashSchemeHandler::RegisterMovie(const QString& fileName) {
  const QString token = QString::number(QRandomGenerator::system()->generate64(), 16);
  FMovies.insert(token, fileName);
  QUrl url;
  url.setScheme(QString::fromLatin1(kFlashScheme));
  url.setHost(QStringLiteral("player"));
  url.setPath(QStringLiteral("/player.html"));
  url.setQuery(QStringLiteral("movie=") + token);
  return url;
}

void TFlashSchemeHandler::Forget(const QUrl& pageUrl) {
  // An address without a known token removes nothing, so forgetting twice does no harm.
  FMovies.remove(QUrlQuery(pageUrl).queryItemValue(QStringLiteral("movie")));
}

void TFlashSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QString path = url.path();
  static const QRegularExpression kPlainName(QStringLiteral("^[A-Za-z0-9_.-]+$"));
  if (url.host() != QStringLiteral("player")) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  } else if (path == QStringLiteral("/player.html")) {
    Reply(job, "text/html", PlayerPage());
  } else if (path.startsWith(QStringLiteral("/ruffle/"))) {
    // Only plain names inside Ruffle's folder: no sub-folders, no way out.
    const QString name = path.mid(8);
    QFile file(RuffleDir() + QLatin1Char('/') + name);
    // The pattern lets dots through, so the test for a leading dot is what refuses "..". Opening
    // comes last in the condition: a refused name never reaches the disk.
    if (!kPlainName.match(name).hasMatch() || name.startsWith(u'.') || !file.open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // Browsers compile WebAssembly from a stream only under application/wasm, and the page's fetch
    // replacement passes this type on.
    const QByteArray mime = name.endsWith(QStringLiteral(".wasm")) ? "application/wasm"
                            : name.endsWith(QStringLiteral(".js")) ? "text/javascript"
                                                                   : "application/octet-stream";
    Reply(job, mime, file.readAll());
  } else if (path.startsWith(QStringLiteral("/movie/"))) {
    // "/movie/" has 7 characters, so "/movie/1f.swf" leaves "1f.swf", and the part before the
    // first dot is the token "1f".
    const QString token = path.mid(7).section(u'.', 0, 0);
    const QString movie = FMovies.value(token);
    QFile file(movie);
    // An unknown or forgotten token yields an empty path. A file that has vanished has size 0 and
    // passes the size test, so it is the failed open that catches it.
    if (movie.isEmpty() || QFileInfo(movie).size() > kMaxMovieBytes || !file.open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    Reply(job, "application/x-shockwave-flash", file.readAll());
  } else {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  }
}

// The host drives this page by calling its qov… functions and hears back through the document
// title (qov:playing, qov:error, qov:stopped). The fetch replacement and the configuration stand
// before the ruffle.js tag because Ruffle uses both once it loads. The page calls qovPlay itself
// at the end. qovStop drops the player, so the next qovPlay creates one and loads the movie from
// its beginning; the watch timer ends when it sees that its player is no longer the current one.
QByteArray TFlashSchemeHandler::PlayerPage() {
  return QByteArrayLiteral(R"(<!doctype html>
<html><head><meta charset="utf-8"><title>qov:loading</title>
<style>
html, body { margin: 0; width: 100%; height: 100%; background: #000; overflow: hidden; }
#stage { width: 100%; height: 100%; }
#stage ruffle-player { display: block; margin: auto; }
#msg { display: none; color: #eee; font: 16px sans-serif; position: absolute; top: 40%; width: 100%; text-align: center; }
</style>
<script>
// Qt 6.4 cannot fetch() from a custom scheme: requests to it go through XMLHttpRequest.
(function () {
  window.fetch = function (input, init) {
    const url = typeof input === 'string' ? input : (input && input.url) || String(input);
    // The movie reads nothing but what the scheme serves.
    if (!url.startsWith('qovflash:')) return Promise.reject(new TypeError('blocked: ' + url));
    return new Promise(function (resolve, reject) {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', url);
      xhr.responseType = 'arraybuffer';
      xhr.onload = function () {
        const type = xhr.getResponseHeader('Content-Type') || 'application/octet-stream';
        resolve(new Response(xhr.response, { status: xhr.status || 200, headers: { 'Content-Type': type } }));
      };
      xhr.onerror = function () { reject(new TypeError('failed to load ' + url)); };
      xhr.send();
    });
  };
})();
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = {
  publicPath: 'qovflash://player/ruffle/', polyfills: false, autoplay: 'on', unmuteOverlay: 'hidden',
  splashScreen: false, contextMenu: 'off', letterbox: 'on', openUrlMode: 'allow', allowNetworking: 'all',
  showSwfDownload: false, warnOnUnsupportedContent: false, logLevel: 'error', preferredRenderer: 'canvas',
  allowScriptAccess: false, upgradeToHttps: false
};
</script>
<script src="qovflash://player/ruffle/ruffle.js"></script>
</head><body><div id="stage"></div><div id="msg"></div>
<script>
const movie = 'qovflash://player/movie/' + new URLSearchParams(location.search).get('movie') + '.swf';
let player = null;
let baseWidth = 0;
function fail() {
  if (player) { player.remove(); player = null; }
  const msg = document.getElementById('msg');
  msg.textContent = '无法播放此 Flash 影片：文件已损坏，或使用了播放器不支持的内容。';
  msg.style.display = 'block';
  document.title = 'qov:error';
}
function watch(p) {
  // Ruffle's own failure panel is replaced by our message.
  const timer = setInterval(function () {
    if (p !== player) { clearInterval(timer); return; }
    const root = p.shadowRoot;
    if (root && (root.querySelector('#panic') || root.querySelector('.panic'))) { clearInterval(timer); fail(); }
  }, 100);
}
function qovPlay() {
  if (!player) {
    const ruffle = window.RufflePlayer.newest();
    player = ruffle.createPlayer();
    player.style.width = '100%';
    player.style.height = '100%';
    document.getElementById('stage').appendChild(player);
    player.addEventListener('loadedmetadata', function () { document.title = 'qov:playing'; });
    watch(player);
    Promise.resolve(player.load({ url: movie })).catch(fail);
    return;
  }
  player.play();
}
function qovPause() { if (player) player.pause(); }
function qovStop() { if (player) { player.remove(); player = null; document.title = 'qov:stopped'; } }
function qovVolume(v) { if (player) player.volume = v; }
function qovZoom(factor) {
  if (!player) return;
  const stage = document.getElementById('stage');
  player.style.width = (stage.clientWidth * factor) + 'px';
  player.style.height = (stage.clientHeight * factor) + 'px';
}
qovPlay();
</script></body></html>
)");
}
