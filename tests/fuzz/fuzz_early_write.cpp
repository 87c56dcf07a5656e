// The unit written while the workbook is read must be the unit written after
// the read. The bytes are read with a writer thread that takes the sheets as
// the reader finishes them (codegen/SheetFeed.h), as the command line does
// for a file; when the read succeeds and nothing stopped the writer, the
// unit is written again from the whole model and the two must agree line
// for line. A record whose handler says it stays within its sheet but
// changes what the writer had already used shows here as a difference.

#include "FuzzWorkbook.h"
#include "codegen/LineSink.h"
#include "codegen/SheetFeed.h"
#include "codegen/UnitGenerator.h"
#include "model/Exception.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void Check(const uint8_t* Data, size_t Size, const TUnitOptions& Options)
{
    TTabulon XLS;
    TSheetFeed Feed(XLS);
    // The writer goes as far as it can before the reader reads on, so that
    // whatever it used too early shows in its unit.
    Feed.SetLockstep(true);
    TStringListSink Early;
    std::string EarlyFailure;
    std::thread Writer([&] {
        try {
            GenerateUnit(XLS, Options, Early, &Feed);
        } catch (const TReadStopped&) {
        } catch (const Exception& E) {
            EarlyFailure = E.what();
        }
        Feed.WriterEnded();
    });
    XLS.ReadObserver = &Feed;
    bool Read = true;
    try {
        ReadFuzzWorkbook(XLS, Data, Size);
    } catch (const Exception&) {
        Read = false;
    }
    Feed.ReadEnded(Read);
    Writer.join();
    XLS.ReadObserver = nullptr;
    if (!Read || Feed.Stopped())
        return;

    TStringListSink After;
    std::string AfterFailure;
    try {
        GenerateUnit(XLS, Options, After);
    } catch (const Exception& E) {
        AfterFailure = E.what();
    }
    if (EarlyFailure != AfterFailure) {
        std::fprintf(stderr, "written while reading: \"%s\", after: \"%s\"\n", EarlyFailure.c_str(),
                     AfterFailure.c_str());
        std::abort();
    }
    if (EarlyFailure.empty() && Early.Lines != After.Lines) {
        size_t Line = 0;
        while (Line < Early.Lines.size() && Line < After.Lines.size() && Early.Lines[Line] == After.Lines[Line])
            ++Line;
        std::fprintf(stderr, "the unit written while reading differs at line %zu:\n  %s\n  %s\n", Line + 1,
                     Line < Early.Lines.size() ? Early.Lines[Line].c_str() : "(none)",
                     Line < After.Lines.size() ? After.Lines[Line].c_str() : "(none)");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // A small input is written while it is read when its first sheet has
    // more than 2,000 cells (they make tables); without row records it needs
    // no more (the rows' form is then taken from the first sheet, and a later
    // sheet may prove it wrong); without values too, the fonts and formats
    // are written while it is read.
    TUnitOptions Options;
    Check(Data, Size, Options);
    Options.Rows = false;
    Check(Data, Size, Options);
    Options.Values = false;
    Check(Data, Size, Options);
    return 0;
}
