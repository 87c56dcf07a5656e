#pragma once
// The dispatch rows of the record handlers. Each subject file (substreams,
// globals, cells, sheet settings, names, drawing, validations) defines its
// handlers and lists them in its own rows; the reader joins the rows into one
// table indexed by record identifier. A record is added by writing its
// handler in its subject's file and giving it a row there.
//
// An identifier without a row is skipped on purpose: records that change
// nothing in the model (SELECTION, INDEX, ...) and records read by the
// handler of the record they follow (CONTINUE, STRING, SHRFMLA, ARRAY, DV,
// TXO). Any identifier with 0x09 in its low byte that has no row is a BOF.

#include <cstdint>
#include <span>

struct TBiffRecord;
class TReadContext;

using TRecordHandlerFn = void (*)(TReadContext& Ctx, const TBiffRecord& R);

// What a handler needs before it is called. A record that needs a sheet and
// comes while no sheet substream is open (in the workbook globals, between
// substreams) is skipped.
enum class TNeeds : uint8_t { Nothing, Sheet };

// What a handler may change in a BIFF5 or BIFF8 workbook: anything (the
// default), or only the sheet being read (its cells, rows, columns and
// settings, a BIFF5 sheet's own EXTERNSHEET list), the reader's own state,
// workbook settings that nothing reads while the workbook is read, and the
// string table by adding entries (it moves none). While the workbook is
// read, other threads may read the sheets read before and what the workbook
// globals made; a record of workbook reach stops them first (see
// TReadObserver).
enum class TReach : uint8_t { Workbook, Sheet };

struct TRecordHandler {
    uint16_t Id;
    TRecordHandlerFn Handler;
    TNeeds Needs;
    TReach Reach = TReach::Workbook;
};

// The rows of each subject, each defined in the subject's file.
std::span<const TRecordHandler> SubstreamHandlers();  // SubstreamRecords.cpp
std::span<const TRecordHandler> GlobalsHandlers();    // GlobalsRecords.cpp
std::span<const TRecordHandler> CellHandlers();       // CellRecords.cpp
std::span<const TRecordHandler> SheetHandlers();      // SheetRecords.cpp
std::span<const TRecordHandler> NameHandlers();       // NameRecords.cpp
std::span<const TRecordHandler> DrawingHandlers();    // DrawingRecords.cpp
std::span<const TRecordHandler> ValidationHandlers(); // ValidationRecords.cpp
