#pragma once
// Office documents to PDF through LibreOffice. The converter kept running (TOfficeKit) does the
// work where its helper starts; elsewhere, for workbooks when its helper is the one on LibreOfficeKit
// (which opens none) and for a document the helper would not convert, soffice runs headless per
// conversion from an argument list (never a shell) with a profile of its own (two conversions on
// one profile fail silently), an output folder of its own and a time-out that kills the whole
// process group. Results
// are cached by path, size and modification time in the private temporary folder, so a second look
// at the same file does not convert again. GUI-free; ConvertToPdf blocks and is meant for a worker
// thread.
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

#include "TOfficeKit.h"

class TOfficeConverter {
 public:
  static constexpr int kDefaultTimeoutMs = 60000;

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
  // missing file, a missing soffice, a non-zero exit, a time-out, a cancel or an empty output.
  bool ConvertToPdf(const QString& fileName, QString* pdfPath, QString* error = nullptr);
  // Which way the last ConvertToPdf took: true when the converter kept running converted it.
  bool LastUsedKit() const { return FLastUsedKit; }
  // Stops a running conversion from any thread; ConvertToPdf then fails.
  void Cancel();
  bool IsCancelled() const { return FCancelled.load(); }

  // Cancels every running conversion of the process (the program's exit).
  static void CancelAll();
  // The cache file a conversion of this file would use (empty when the file is missing).
  static QString CachedPdfPath(const QString& fileName);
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
  bool FKitRefused = false;  // the kit answered that the document did not convert

  // Through the kit: 1 converted into target, 0 failed (why in *error), -1 unavailable.
  int ConvertWithKit(const QString& fileName, const QString& target, QString* error);
};
