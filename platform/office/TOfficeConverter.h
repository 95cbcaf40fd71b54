#pragma once
// Office documents to PDF through LibreOffice. The converter kept running (TOfficeKit) does the
// work where its helper starts; elsewhere, for workbooks when its helper is the one on LibreOfficeKit
// (which opens none) and for a document the helper would not convert, soffice runs headless per
// conversion from an argument list (never a shell) with a profile of its own (two conversions on
// one profile fail silently), an output folder of its own and a time-out that kills the whole
// process group. Results are cached by the document's content (its SHA-256) in the private temporary
// folder, so a document that is downloaded again, to whatever path, does not convert again; the
// cache keeps the documents used last, within a count and a size. GUI-free; ConvertToPdf blocks and
// is meant for a worker thread.
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

#include "TOfficeKit.h"

class TOfficeConverter {
 public:
  static constexpr int kDefaultTimeoutMs = 60000;
  static constexpr int kDefaultCacheEntries = 64;
  static constexpr qint64 kDefaultCacheBytes = 256LL * 1024 * 1024;

  TOfficeConverter();
  ~TOfficeConverter();  // kills a running conversion
  TOfficeConverter(const TOfficeConverter&) = delete;
  TOfficeConverter& operator=(const TOfficeConverter&) = delete;

  void SetTimeout(int ms) { FTimeoutMs = ms; }
  int Timeout() const { return FTimeoutMs; }
  // The LibreOffice program; "soffice" (looked up on PATH) unless set.
  void SetProgram(const QString& program) { FProgram = program; }
  QString Program() const { return FProgram; }
  // False skips the cache (a fresh conversion, not stored).
  void SetUseCache(bool use) { FUseCache = use; }
  // False converts with soffice alone, without the converter kept running.
  void SetUseKit(bool use) { FUseKit = use; }

  // The PDF of fileName (cached or converted now) in *pdfPath; false with the reason in *error for a
  // missing or empty file, a Word, Excel or PowerPoint name on something that is no document of
  // that kind, a missing soffice, a non-zero exit, a time-out, a cancel or an empty output. A
  // failure is never cached.
  bool ConvertToPdf(const QString& fileName, QString* pdfPath, QString* error = nullptr);
  // Which way the last ConvertToPdf took: true when the converter kept running converted it.
  bool LastUsedKit() const { return FLastUsedKit; }
  // True when the last ConvertToPdf gave a copy converted before.
  bool LastFromCache() const { return FLastFromCache; }
  // Stops a running conversion from any thread; ConvertToPdf then fails.
  void Cancel();
  bool IsCancelled() const { return FCancelled.load(); }

  // Cancels every running conversion of the process (the program's exit).
  static void CancelAll();
  // The cache file a conversion of this file would use (empty when the file is missing or cannot be
  // read): named by the SHA-256 of its bytes and its extension, whatever its path and time. A
  // conversion takes the key and a private copy of the bytes at once, and converts the copy.
  static QString CachedPdfPath(const QString& fileName);
  // The folder of the cached copies, private to the user like the folder it lives in.
  static QString CacheFolder();
  // The cache keeps at most this many copies and bytes; past either, the copies used longest ago
  // go first (the newest one always stays). For this process.
  static void SetCacheLimits(int entries, qint64 bytes);
  // <private temporary folder>/office.
  static QString WorkFolder();
  // Word, Excel and PowerPoint documents by their extension (doc, docx, xls, xlsx, ppt, pptx).
  static bool IsOfficeDocument(const QString& fileNameOrExtension);
  // Starts the converter kept running ahead of need when one of these names is an Office document.
  static void WarmUpFor(const QStringList& fileNamesOrExtensions);

 private:
  QString FProgram = QStringLiteral("soffice");
  int FTimeoutMs = kDefaultTimeoutMs;
  bool FUseCache = true;
  bool FUseKit = true;
  QMutex FKitMutex;
  std::shared_ptr<TOfficeKit::TJob> FKitJob;  // the conversion the kit runs for this converter
  std::atomic<bool> FCancelled{false};
  std::atomic<long long> FPid{0};
  bool FLastUsedKit = false;
  bool FLastFromCache = false;
  bool FKitRefused = false;  // the kit would not open the document, and soffice may still read it

  // A cached copy, marked as used now; false when there is none (or it went just now).
  bool TakeFromCache(const QString& cached, QString* pdfPath);
  // Through the kit: 1 converted into target, 0 failed (why in *error), -1 unavailable.
  int ConvertWithKit(const QString& fileName, const QString& target, QString* error);
};
