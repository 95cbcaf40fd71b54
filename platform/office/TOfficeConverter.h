#pragma once
// Office documents to PDF through LibreOffice, run headless from an argument list (never a shell)
// with a profile of its own per conversion (two conversions on one profile fail silently), an output
// folder of its own and a time-out that kills the whole process group. Results are cached by path,
// size and modification time in the private temporary folder, so a second look at the same file does
// not convert again. GUI-free; ConvertToPdf blocks and is meant for a worker thread.
#include <QMutex>
#include <QString>

#include <atomic>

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

  // The PDF of fileName (cached or converted now) in *pdfPath; false with the reason in *error for a
  // missing file, a missing soffice, a non-zero exit, a time-out, a cancel or an empty output.
  bool ConvertToPdf(const QString& fileName, QString* pdfPath, QString* error = nullptr);
  // Stops a running conversion from any thread; ConvertToPdf then fails.
  void Cancel();
  bool IsCancelled() const { return FCancelled.load(); }

  // Cancels every running conversion of the process (the program's exit).
  static void CancelAll();
  // The cache file a conversion of this file would use (empty when the file is missing).
  static QString CachedPdfPath(const QString& fileName);
  // <private temporary folder>/office.
  static QString WorkFolder();

 private:
  QString FProgram = QStringLiteral("soffice");
  int FTimeoutMs = kDefaultTimeoutMs;
  bool FUseCache = true;
  std::atomic<bool> FCancelled{false};
  std::atomic<long long> FPid{0};
};
