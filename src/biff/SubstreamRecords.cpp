// The records that frame substreams: BOF and EOF switch between the workbook
// globals and the sheets, which take their names from the BOUNDSHEET records
// by order; FILEPASS starts the decryption of an encrypted workbook.
#include "SubstreamRecords.h"

#include "BiffDecrypt.h"
#include "BiffRecords.h"
#include "ReadContext.h"
#include "RecordHandlers.h"
#include "RecordStorageRead.h"
#include "formula/Names.h"
#include "model/Exception.h"
#include "model/Tabulon.h"

#include <string>

namespace {

bool LastSheetEnded(const TReadContext& Ctx)
{
    return Ctx.SheetNames.empty() || Ctx.SheetNameIndex >= static_cast<int>(Ctx.SheetNames.size()) - 1;
}

// A chart substream: stored as raw records up to its EOF, which never reaches
// the loop.
void ReadChart(TReadContext& Ctx)
{
    const bool InWorksheet = Ctx.State == TReadState::Worksheet;
    TXLSInFileChart* Chart;
    if (!InWorksheet) {
        // A chart sheet: it takes the next BOUNDSHEET name.
        ++Ctx.SheetNameIndex;
        Chart = &Ctx.Owner.InFileCharts.Add(&Ctx.Owner);
        if (Ctx.SheetNameIndex < static_cast<int>(Ctx.SheetNames.size()))
            Chart->Name = Ctx.SheetNames[static_cast<size_t>(Ctx.SheetNameIndex)].Name;
    } else {
        // Embedded in the worksheet being read: the chart frame read from the
        // sheet's drawing records made its in-file chart. Files without
        // drawing records (or with a second substream for one frame) get a
        // new chart rather than an error or a mixed storage.
        TSheet& Sheet = Ctx.Sheet();
        const int Count = Sheet.InFileCharts.Count();
        if (Count == 0 || &Sheet.InFileCharts.Items(Count - 1) == Ctx.LastFilledChart)
            Chart = &Sheet.InFileCharts.Add(&Ctx.Owner);
        else
            Chart = &Sheet.InFileCharts.Items(Count - 1);
        Ctx.LastFilledChart = Chart;
    }
    const TReadState Before = Ctx.State;
    Ctx.State = TReadState::Chart;
    ReadRecordsUntilEOF(Ctx.Stream, Ctx.MaxRecordSize, Chart->Records());
    // When a chart sheet is the last sheet the workbook ends with it, as it
    // would at an EOF.
    Ctx.State = !InWorksheet && LastSheetEnded(Ctx) ? TReadState::Done : Before;
}

void RecEOF(TReadContext& Ctx, const TBiffRecord&)
{
    Ctx.EndSubstream();
    Ctx.State = LastSheetEnded(Ctx) ? TReadState::Done : TReadState::Between;
}

// The workbook is encrypted from the next record on. The default password of
// read-only protection is tried first, then the component's Password.
void RecFILEPASS(TReadContext& Ctx, const TBiffRecord& R)
{
    // A second FILEPASS changes nothing: the stream is decrypted already.
    if (Ctx.Stream.IsDecrypting())
        return;
    const TFilePass FilePass = ReadFilePass(R.Body, Ctx.Version());
    std::unique_ptr<TBiffDecryptor> Decryptor = OpenDecryptor(FilePass, DefaultPassword);
    if (!Decryptor && !Ctx.Owner.Password.empty())
        Decryptor = OpenDecryptor(FilePass, Ctx.Owner.Password);
    if (!Decryptor) {
        Ctx.Owner.PasswordRequired = true;
        throw Exception("File is password protected");
    }
    Ctx.Stream.StartDecryption(std::move(Decryptor));
}

// BIFF5: stream offset (4), state and type (2), cch (1), cch bytes of name.
// BIFF8: the same up to cch, then a flag byte (bit 0: 1 = UTF-16LE, 0 = one
// byte per character) and the characters. The name is kept in the model's
// stored form: flag byte first for BIFF8, the bare bytes for BIFF5.
//
// BIFF4 workbooks (.xlw) list their sheets in 0x0085 records that hold only
// cch (1) and the name, in substream order; taking them keeps every sheet of
// such a workbook instead of stopping after the first.
// The name of every sheet of the list, chart and macro sheets included, for
// the 3-D references and names that count sheets in it.
void NoteBookSheet(TReadContext& Ctx, const TReadContext::TSheetName& Entry)
{
    Ctx.Owner.NameDefs().BookSheets.push_back(Ctx.Version() >= xvExcel97 ? StoredNameText(Entry.Name)
                                                                         : Ctx.Text().Decode(Entry.Name));
}

void RecBOUNDSHEET(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor Body = R.Cursor();
    TReadContext::TSheetName Entry;
    const TExcelVersion Version = Ctx.Version();
    if (Version == xvExcel21 || Version == xvExcel30 || Version == xvExcel40) {
        const auto Chars = Body.Bytes(Body.U8("the name length"), "the sheet name");
        Entry.Name.assign(Chars.begin(), Chars.end());
        Entry.StreamOffset = 0;
        NoteBookSheet(Ctx, Entry);
        Ctx.SheetNames.push_back(std::move(Entry));
        return;
    }
    Entry.StreamOffset = Body.U32("the sheet's stream offset");
    Body.Skip(2, "the sheet state and type");
    const uint8_t Length = Body.U8("the name length");
    if (Version == xvExcel97) {
        const uint8_t Wide = Body.U8("the name's encoding flag") & 1;
        const auto Chars = Body.Bytes(Wide ? 2u * Length : Length, "the sheet name");
        Entry.Name.push_back(static_cast<char>(Wide));
        Entry.Name.append(Chars.begin(), Chars.end());
    } else {
        const auto Chars = Body.Bytes(Length, "the sheet name");
        Entry.Name.assign(Chars.begin(), Chars.end());
    }
    NoteBookSheet(Ctx, Entry);
    Ctx.SheetNames.push_back(std::move(Entry));
}

} // namespace

void RecBOF(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor Body = R.Cursor();
    Body.Skip(2, "the BIFF version");
    const uint16_t Type = Body.U16("the substream type");
    if (Type == bsChart) {
        // A chart takes charts and sheet names beyond its sheet.
        Ctx.BeforeSharedChange();
        ReadChart(Ctx);
        return;
    }

    // Worksheet, macro sheet, workspace: the next sheet of the model. A
    // substream inside an open worksheet stays in the worksheet.
    Ctx.State = Ctx.State == TReadState::Worksheet || Type == bsWorksheet ? TReadState::Worksheet
                                                                           : TReadState::OtherSheet;
    ++Ctx.SheetNameIndex;
    ++Ctx.SheetIndex;
    TSheets& Sheets = Ctx.Owner.Sheets();
    if (Ctx.SheetIndex > 0)
        Sheets.Add();
    TSheet& Sheet = Sheets[Ctx.SheetIndex];
    if (Ctx.SheetNameIndex < static_cast<int>(Ctx.SheetNames.size())) {
        const std::string& Name = Ctx.SheetNames[static_cast<size_t>(Ctx.SheetNameIndex)].Name;
        // BIFF8 names carry their encoding flag; older names are 8-bit text in
        // the workbook's code page, known by now (CODEPAGE precedes the sheets).
        if (Ctx.Version() >= xvExcel97)
            Sheet.SetName(Name);
        else
            Sheet.SetName(Ctx.Text().Decode(Name));
    } else {
        // A substream the sheet list does not name (a bare stream, a file
        // without BOUNDSHEET records) is named as other readers name it, the
        // same on every read.
        const std::string Name = "Sheet" + std::to_string(Ctx.SheetIndex + 1);
        if (Ctx.Owner.FindSheet(Name) < 0)
            Sheet.SetName(Name);
    }
}

std::span<const TRecordHandler> SubstreamHandlers()
{
    static const TRecordHandler Rows[] = {
        // A sheet's BOF adds the sheet (a chart's tells the reach itself),
        // and its EOF ends it.
        {brBOF2, RecBOF, TNeeds::Nothing, TReach::Sheet},
        {brBOF3, RecBOF, TNeeds::Nothing, TReach::Sheet},
        {brBOF4, RecBOF, TNeeds::Nothing, TReach::Sheet},
        {brBOF, RecBOF, TNeeds::Nothing, TReach::Sheet},
        {brEOF, RecEOF, TNeeds::Nothing, TReach::Sheet},
        {brFILEPASS, RecFILEPASS, TNeeds::Nothing},
        {brBOUNDSHEET, RecBOUNDSHEET, TNeeds::Nothing},
    };
    return Rows;
}
