#pragma once
// Writing a workbook's output while it is still being read. The reader, on
// the calling thread, tells the feed of each sheet it has finished; the
// writer, on a thread of its own, takes the sheets as they come and waits
// for the read to end before it writes what needs the whole workbook.
//
// Besides its sheets, the writer reads what the workbook globals made
// (fonts, formats, names, the string table). In a BIFF5 or BIFF8 workbook
// with a sheet list, all of that is complete when the first sheet is, but
// for strings that text cells of later sheets add, which never move what is
// there. A record that would change more stops the writer before it is
// handled (TReadObserver::BeforeSharedChange), and the output is then
// written again from the whole workbook, so that it is the same either way.
// Other workbooks are written after the read, as without a feed.

#include "model/Tabulon.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

// Thrown on the writer's thread when it must stop: the read failed, or
// changed what the writer had read.
struct TReadStopped {};

class TSheetFeed;

// Sheet S for a writer: from the feed when there is one (waiting for it to
// be read), else from the workbook; nullptr past the last sheet.
TSheet* SheetToWrite(TTabulon& XLS, TSheetFeed* Feed, int S);
// Whether a writer keeps its work to its own thread: while the workbook is
// still read, the reader has the other core.
bool KeepToOneThread(const TSheetFeed* Feed);

class TSheetFeed final : public TReadObserver {
public:
    explicit TSheetFeed(TTabulon& XLS) : FXLS(XLS) {}

    // The reader's side, on the reading thread.
    bool SheetRead(int Index) override;
    void BeforeSharedChange() override;
    // The read has ended, Ok when it succeeded; called by the thread that
    // read, after the reader is done.
    void ReadEnded(bool Ok);

    // The writer's side, on its thread. The waits below throw TReadStopped
    // when the writer has to stop.
    //
    // Sheet S once it is read; nullptr when the workbook has no sheet S.
    TSheet* Sheet(int S);
    // Waits until Done holds for the sheets read so far (true), or until the
    // read has ended (false: the writer may then read the whole workbook).
    bool WaitFor(const std::function<bool(std::span<TSheet* const>)>& Done);
    // Waits until the read has ended.
    void WaitForRead();
    // Whether the reader still runs: then the writer keeps to one thread.
    bool Reading() const { return FReading.load(std::memory_order_acquire); }
    // Throws TReadStopped when the writer has been asked to stop.
    void CheckStop();
    // The writer has ended, however; it reads nothing of the workbook
    // afterwards.
    void WriterEnded();
    // The writer finds that what it wrote does not fit the whole workbook:
    // its output is void (Stopped() is true); throws TReadStopped.
    [[noreturn]] void Discard();

    // For tests and fuzzing: the reader waits at each sheet until the writer
    // has done all it can with what is read, so that the writer runs as far
    // ahead of the reader as it ever could.
    void SetLockstep(bool On) { FLockstep = On; }

    // After the writer's thread has been joined: whether its output is void,
    // because the read changed what it had read or the writer discarded it.
    bool Stopped() const { return FStopped; }

private:
    // Waits on the lock until Ready holds or the writer must stop; marks the
    // writer idle meanwhile.
    template <typename TReady> void Wait(std::unique_lock<std::mutex>& Lock, TReady&& Ready);

    TTabulon& FXLS;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TSheet*> FSheets; // read, in order
    bool FConcurrent = false;     // the writer may run beside the reader
    bool FEnded = false;          // the read has ended
    bool FFailed = false;
    bool FStopped = false;        // the writer's output is void
    bool FWriterBusy = false;     // the writer reads the workbook (outside a wait)
    bool FWriterBlocked = false;  // the writer waits for more than is read
    bool FWriterEnded = false;
    bool FLockstep = false;
    // Copies the writer reads between windows without taking the lock:
    // FStopped || FFailed, and !FEnded.
    std::atomic<bool> FStopAsked{false};
    std::atomic<bool> FReading{true};
};
