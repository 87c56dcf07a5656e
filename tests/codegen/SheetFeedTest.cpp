#include "codegen/SheetFeed.h"
#include "formula/Names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A BIFF8 workbook of two sheets, as the reader leaves it after its globals;
// with a sheet list unless told otherwise.
void TwoSheets(TTabulon& XLS, bool SheetList = true)
{
    XLS.SetVersion(xvExcel97);
    XLS.Sheets().Add();
    if (SheetList)
        XLS.NameDefs().BookSheets = {"One", "Two"};
}

// The handshake the reader relies on: once BeforeSharedChange returns, the
// writer takes no further step, and whatever it waits for throws.
TEST(SheetFeed, ReaderGoesOnOnlyOnceTheWriterHasStopped)
{
    TTabulon XLS;
    TwoSheets(XLS);
    TSheetFeed Feed(XLS);
    std::atomic<int> Steps{0};
    std::atomic<bool> Stopped{false};
    std::thread Writer([&] {
        try {
            EXPECT_EQ(Feed.Sheet(0), &XLS.Sheets()[0]);
            EXPECT_TRUE(Feed.Reading());
            for (;;) {
                ++Steps;
                Feed.CheckStop();
            }
        } catch (const TReadStopped&) {
            Stopped = true;
        }
        Feed.WriterEnded();
    });
    EXPECT_TRUE(Feed.SheetRead(0));
    while (Steps < 100)
        std::this_thread::yield();
    Feed.BeforeSharedChange();
    const int StepsAtReturn = Steps;
    Writer.join();
    EXPECT_TRUE(Stopped);
    EXPECT_EQ(Steps, StepsAtReturn);
    EXPECT_TRUE(Feed.Stopped());
    // No more sheets are told to a stopped writer.
    EXPECT_FALSE(Feed.SheetRead(1));
    Feed.ReadEnded(true);
}

TEST(SheetFeed, WaitsEndAsTheReadEnds)
{
    {
        // A failed read stops a writer waiting for a sheet.
        TTabulon XLS;
        TwoSheets(XLS);
        TSheetFeed Feed(XLS);
        std::atomic<bool> Stopped{false};
        std::thread Writer([&] {
            try {
                Feed.Sheet(1);
            } catch (const TReadStopped&) {
                Stopped = true;
            }
            Feed.WriterEnded();
        });
        EXPECT_TRUE(Feed.SheetRead(0));
        Feed.ReadEnded(false);
        Writer.join();
        EXPECT_TRUE(Stopped);
        EXPECT_FALSE(Feed.Stopped());
    }
    {
        // A workbook without a sheet list is written after the read: the
        // writer gets no sheet before the read has ended, then every sheet,
        // a sheet whose substream never ended included.
        TTabulon XLS;
        TwoSheets(XLS, false);
        TSheetFeed Feed(XLS);
        std::atomic<bool> Ended{false};
        std::thread Writer([&] {
            EXPECT_EQ(Feed.Sheet(0), &XLS.Sheets()[0]);
            EXPECT_TRUE(Ended);
            EXPECT_FALSE(Feed.Reading());
            EXPECT_EQ(Feed.Sheet(1), &XLS.Sheets()[1]);
            EXPECT_EQ(Feed.Sheet(2), nullptr);
            Feed.WriterEnded();
        });
        EXPECT_FALSE(Feed.SheetRead(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Ended = true;
        Feed.ReadEnded(true);
        Writer.join();
    }
}

} // namespace
