#pragma once
// What a record handler sees of the read in progress: the component being
// filled, the stream, the version and text policy, the open sheet, and the
// state each subject keeps between records.
//
// Short records. Real files carry records shorter than their fullest layout
// (BIFF2 FONT, a BIFF2-4 WINDOW1 of 9 or 10 bytes, a 12-byte BIFF4 SETUP, a
// 10-byte WINDOW2 in chart sheets). Every handler reads the trailing fields a
// later version added only when the record holds them (Cursor().Remaining()).
// A record too short for the fields every version has is skipped without
// touching the model, unless skipping it would leave the model wrong (a cell
// record without its value, a formula without its tokens): such a record
// ends the read with the cursor's message.

#include "CellRecords.h"
#include "DrawingRecords.h"
#include "GlobalsRecords.h"
#include "NameRecords.h"
#include "SharedFormulaRecords.h"
#include "SheetRecords.h"
#include "ValidationRecords.h"
#include "XLSStream.h"
#include "model/ByteCursor.h"
#include "model/Tabulon.h"
#include "model/TabulonRecs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TTabulon;
class TSheet;
class TTextPolicy;
class TXLSInFileChart;

// The record's name for cursor messages: "FONT record", "BOF record" for
// any BOF, "record" for an identifier this program does not know.
const char* BiffRecordContext(uint16_t Id);

// One record as the loop delivers it. Body points into the stream's memory
// and is valid while its handler runs: the loop gives the memory behind it
// back before the next record. Copy what must be kept.
struct TBiffRecord {
    uint16_t Id = 0;
    uint16_t Length = 0;
    // The record counter: 1 for the first record after the first BOF.
    int Number = 0;
    std::span<const uint8_t> Body;
    // BiffRecordContext(Id), when the loop has it at hand; nullptr otherwise.
    const char* Context = nullptr;

    // A cursor over the body whose messages name the record ("FONT record ends early: ...").
    TByteCursor Cursor() const { return TByteCursor(Body, Context ? Context : BiffRecordContext(Id)); }
};

// Where the reader is in the workbook stream.
enum class TReadState : uint8_t {
    Globals,    // the workbook globals, before the first sheet substream
    Worksheet,  // a worksheet substream (BOF type 0x0010) is open
    OtherSheet, // a macro sheet, workspace or other non-chart substream is open
    Chart,      // a chart substream is being stored
    Between,    // after a sheet's EOF, before the next BOF
    Done,       // the last sheet has ended
};

class TReadContext {
public:
    TReadContext(TTabulon& Owner, TXLSStream& Stream);

    TTabulon& Owner;
    TXLSStream& Stream;

    TExcelVersion Version() const;
    const TTextPolicy& Text() const;

    TReadState State = TReadState::Globals;
    // True while a sheet substream is open: cells and sheet settings go to Sheet().
    bool HasSheet() const
    {
        if (State != TReadState::Worksheet && State != TReadState::OtherSheet)
            return false;
        return (FSheet && SheetIndex == FSheetFor) || LookUpSheet();
    }
    // The sheet records go to; only while HasSheet().
    TSheet& Sheet() { return FSheet && SheetIndex == FSheetFor ? *FSheet : Owner.Sheets()[SheetIndex]; }
    // Index in the component's sheets of the last sheet substream, -1 before it.
    int SheetIndex = -1;

    // The largest record body of the version; longer records are skipped.
    size_t MaxRecordSize = 0;
    // The number of the record being handled.
    int RecordNumber = 0;

    // The record after the current one, for records that follow theirs
    // (CONTINUE, STRING, SHRFMLA). ReadNextRecord consumes it and returns
    // false at the end of the stream; PeekNextHeader leaves it unread.
    bool ReadNextRecord(TBiffRecord& Next);
    bool PeekNextHeader(TBiffHeader& Header);
    // The body of the next record when it is a CONTINUE record (consumed),
    // else nothing.
    std::optional<std::span<const uint8_t>> NextContinue();

    // The sheet list of the workbook globals, in substream order.
    struct TSheetName {
        std::string Name; // stored form: encoding flag byte first for BIFF8
        uint32_t StreamOffset;
    };
    std::vector<TSheetName> SheetNames;
    // Index in SheetNames of the substream being read; -1 before the first.
    int SheetNameIndex = -1;
    // The embedded chart that took the last chart substream; a further
    // substream in the same sheet needs a chart of its own.
    const TXLSInFileChart* LastFilledChart = nullptr;

    // What each subject keeps between records.
    TGlobalsReadState Globals;
    TCellReadState Cells;
    TSharedFormulaState SharedFormulas;
    TSheetReadState SheetSettings;
    TNameReadState Names;
    TDrawingReadState Drawing;
    TValidationReadState Validations;

    // Tells every subject that a substream has ended.
    void EndSubstream();

    // The observer that wants to hear before a record of workbook reach is
    // handled (see TReach); nullptr when none does.
    TReadObserver* Watch = nullptr;
    // Tells the observer, once: the record about to be handled reaches
    // beyond its sheet.
    void BeforeSharedChange()
    {
        if (Watch) {
            TReadObserver* const Told = Watch;
            Watch = nullptr;
            Told->BeforeSharedChange();
        }
    }

private:
    // The sheet of index FSheetFor, as last looked up: a read only ever adds
    // sheets, so it stays where it is until the read ends. Every record asks
    // for it, so the lookup is not repeated for each.
    mutable TSheet* FSheet = nullptr;
    mutable int FSheetFor = -1;
    // Whether SheetIndex names a sheet, keeping it as FSheet when it does.
    bool LookUpSheet() const;
};
