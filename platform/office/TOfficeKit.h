#pragma once
// The Office converter kept running: one helper program beside this library that has LibreOffice
// loaded and converts documents to PDF one after another, on one private profile of the user's:
// QovOfficeUnoHelper drives a headless LibreOffice over its UNO interface and converts every Office
// type; where the build had no LibreOffice SDK, QovOfficeHelper has it loaded through
// LibreOfficeKit, which opens no workbook. Starting LibreOffice costs seconds; a conversion in a
// running helper costs a fraction of one.
//
// The helper starts at the first conversion or when warmed up ahead of need, lives as long as the
// program and no longer (its socket, and a death signal tied to the thread that started it), and is
// started again after it was killed: a conversion past its time limit, one whose caller stopped
// waiting for it (a closed preview), a helper that crashed on a hostile document, or a reply that
// is not a well-formed frame ends that conversion with a failure and the next conversion goes to a
// fresh helper. A document that would not convert also ends the helper, whose state it may have
// spoiled. Where no helper can be started (no LibreOffice, the helper missing, every profile in use
// by other programs, a LibreOffice that falls over while it starts), Convert answers Unavailable
// and the caller converts some other way; a later conversion tries the helper again.
//
// Its LibreOffice listens on a pipe that is the user's alone (OfficePipes.h): a start whose pipe name
// was not the user's to use (someone else's socket under it, or a socket LibreOffice opened to
// others) is made again under a new name.
//
// The LibreOffice program folder is the setting QOV_OFFICE_KIT_PATH (environment) when given, else
// the folder of the soffice found on PATH.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TOfficeKit {
 public:
  enum class TOutcome {
    Converted,
    Failed,       // the document did not open or could not be saved as PDF
    Refused,      // it opened, but not as the kind of document its name says: damage, not a document
    TimedOut,     // past its time limit: the helper was killed
    HelperLost,   // the helper died or answered garbage during the conversion
    Unavailable,  // no helper could be started: convert some other way
    Abandoned,    // the caller stopped waiting
  };

  // One conversion; Abandon (from any thread) stops the wait for it.
  class TJob {
   public:
    void Abandon();
    bool IsAbandoned();

   private:
    friend class TOfficeKit;
    std::string Input, Output;
    int TimeoutMs = 0;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Abandoned = false, Finished = false;
    TOutcome Outcome = TOutcome::Failed;
    std::string Why;
  };

  static TOfficeKit& Instance();
  ~TOfficeKit();

  // Starts the helper now, in the background, when none runs.
  void WarmUp();
  // Converts input to the PDF file output (absolute paths), blocking until it is done, failed or
  // abandoned. timeoutMs counts from the moment the helper takes the document.
  TOutcome Convert(const std::shared_ptr<TJob>& job, const QString& input, const QString& output,
                   int timeoutMs, QString* why = nullptr);
  // Ends the helper and the thread that drives it; the next conversion or warm-up starts both anew
  // (and looks for the kit again). Waiting conversions end Abandoned.
  void Shutdown();

  // What the program and its tests may look at. Unavailable after a helper failed to start, until a
  // later conversion tries again.
  bool Available() const { return FAvailable.load(); }
  // The helper converts workbooks too (the one on LibreOffice's UNO interface is there).
  bool ConvertsWorkbooks() const;
  long long HelperPid() const { return FPid.load(); }
  // The helper has the kit loaded and waits for, or runs, conversions.
  bool Ready() const { return FReady.load(); }
  // A conversion was handed to the helper and its answer has not come.
  bool Busy() const { return FBusy.load(); }
  // The helper's profile folder (empty before the first start).
  QString ProfileFolder();
  // Converters with a helper running: the one kept running and the extra ones that take documents
  // waiting behind a conversion that runs long (ended again when idle).
  int ConverterCount();
  // Where the names of the helpers' pipes come from: each start asks once; an empty answer, or no
  // source (the default), gives a random name.
  static void SetPipeNameSource(std::function<QByteArray()> source);

  TOfficeKit(const TOfficeKit&) = delete;
  TOfficeKit& operator=(const TOfficeKit&) = delete;

 private:
  TOfficeKit();
  struct TService;
  void EnsureService();  // with FControl held
  void ReapEnded();      // with FControl held: forgets the extra converters that have ended
  void StartFailed();    // a helper could not start
  void StartSucceeded();
  bool TryAgain();       // false while conversions skip the helper after a failed start
  // For the converters' threads.
  bool JobWaiting();
  std::shared_ptr<TJob> TakeJob();     // the next waiting job; abandoned ones are finished on the way
  bool EndIdleExtra(TService& extra);  // false when a job waits for it after all
  void AddConverterIfStuck(const TService& busy);

  std::mutex FControl;                               // guards FServices (their start and end) and FJobs
  std::vector<std::unique_ptr<TService>> FServices;  // the first one is the converter kept running
  std::deque<std::shared_ptr<TJob>> FJobs;           // documents waiting for a converter
  std::atomic<bool> FAvailable{true};
  std::atomic<long long> FPid{0};
  std::atomic<bool> FReady{false};
  std::atomic<bool> FBusy{false};
  std::mutex FRetryMutex;  // guards the two below and the changes of FAvailable
  int FStartFailures = 0;  // failed starts in a row
  int FRetryAfter = 0;     // conversions that skip the helper before it is tried again
};
