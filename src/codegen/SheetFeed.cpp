#include "SheetFeed.h"

#include "formula/Names.h"

TSheet* SheetToWrite(TTabulon& XLS, TSheetFeed* Feed, int S)
{
    if (Feed)
        return Feed->Sheet(S);
    return S < XLS.Sheets().Count() ? &XLS.Sheets()[S] : nullptr;
}

bool KeepToOneThread(const TSheetFeed* Feed)
{
    return Feed && Feed->Reading();
}

bool TSheetFeed::SheetRead(int Index)
{
    std::unique_lock Lock(FMutex);
    if (FStopped)
        return false;
    if (FSheets.empty()) {
        // Formula texts name other sheets from the sheet list of the
        // globals; without one they would read the names of sheets being
        // added. Older workbooks keep formats in their cells and fonts
        // among their sheets.
        FConcurrent = FXLS.GetVersion() >= xvExcel50 && !FXLS.NameDefs().BookSheets.empty();
    }
    TSheets& Sheets = FXLS.Sheets();
    for (int S = static_cast<int>(FSheets.size()); S <= Index && S < Sheets.Count(); ++S)
        FSheets.push_back(&Sheets[S]);
    FChanged.notify_all();
    if (FLockstep)
        FChanged.wait(Lock, [this] { return FWriterBlocked || FWriterEnded; });
    return FConcurrent;
}

void TSheetFeed::BeforeSharedChange()
{
    std::unique_lock Lock(FMutex);
    if (!FConcurrent)
        return;
    FStopped = true;
    FStopAsked.store(true, std::memory_order_release);
    FChanged.notify_all();
    FChanged.wait(Lock, [this] { return !FWriterBusy; });
}

void TSheetFeed::ReadEnded(bool Ok)
{
    std::lock_guard Lock(FMutex);
    FEnded = true;
    FFailed = !Ok;
    if (!Ok) {
        FStopAsked.store(true, std::memory_order_release);
    } else {
        // Sheets whose substream never ended (a file cut short) come now.
        TSheets& Sheets = FXLS.Sheets();
        for (int S = static_cast<int>(FSheets.size()); S < Sheets.Count(); ++S)
            FSheets.push_back(&Sheets[S]);
    }
    FReading.store(false, std::memory_order_release);
    FChanged.notify_all();
}

template <typename TReady> void TSheetFeed::Wait(std::unique_lock<std::mutex>& Lock, TReady&& Ready)
{
    FWriterBusy = false;
    FChanged.notify_all();
    while (!FStopped && !FFailed && !Ready()) {
        FWriterBlocked = true;
        FChanged.notify_all();
        FChanged.wait(Lock);
        FWriterBlocked = false;
    }
    if (FStopped || FFailed)
        throw TReadStopped();
    FWriterBusy = true;
}

TSheet* TSheetFeed::Sheet(int S)
{
    std::unique_lock Lock(FMutex);
    const auto Index = static_cast<size_t>(S);
    Wait(Lock, [&] { return FEnded || (FConcurrent && Index < FSheets.size()); });
    return Index < FSheets.size() ? FSheets[Index] : nullptr;
}

bool TSheetFeed::WaitFor(const std::function<bool(std::span<TSheet* const>)>& Done)
{
    std::unique_lock Lock(FMutex);
    bool Met = false;
    Wait(Lock, [&] { return FEnded || (FConcurrent && (Met = Done(FSheets))); });
    return Met && !FEnded;
}

void TSheetFeed::WaitForRead()
{
    std::unique_lock Lock(FMutex);
    Wait(Lock, [&] { return FEnded; });
}

void TSheetFeed::CheckStop()
{
    if (!FStopAsked.load(std::memory_order_acquire))
        return;
    std::unique_lock Lock(FMutex);
    Wait(Lock, [] { return false; });
}

void TSheetFeed::WriterEnded()
{
    std::lock_guard Lock(FMutex);
    FWriterBusy = false;
    FWriterEnded = true;
    FChanged.notify_all();
}

void TSheetFeed::Discard()
{
    std::lock_guard Lock(FMutex);
    FStopped = true;
    FStopAsked.store(true, std::memory_order_release);
    FWriterBusy = false;
    FChanged.notify_all();
    throw TReadStopped();
}
