// Drawing records: the workbook's picture store (MSODRAWINGGROUP), the
// shapes of each sheet (MSODRAWING) and what the OBJ after a shape says it
// is (a picture, a chart frame, a cell note with its text in TXO), and the
// NOTE records that put notes on their cells.
//
// BIFF8 keeps all of it as Office drawing data (MSODrawing.h). BIFF5 files
// keep their pictures in another form (IMDATA and picture OBJ records) that
// is not read, so they give no pictures; their notes are NOTE records that
// hold the text themselves, as in BIFF2 to BIFF4, and are read.
#include "DrawingRecords.h"

#include "BiffRecords.h"
#include "MSODrawing.h"
#include "ReadContext.h"
#include "RecordHandlers.h"
#include "model/Tabulon.h"
#include "model/TextCodec.h"

#include <algorithm>
#include <vector>

namespace {

// A record's body with the bodies of the CONTINUE records after it (and,
// for the picture store, of further MSODRAWINGGROUP records) appended.
std::vector<uint8_t> Gather(TReadContext& Ctx, const TBiffRecord& R, uint16_t AlsoId)
{
    std::vector<uint8_t> Block(R.Body.begin(), R.Body.end());
    TBiffHeader Header;
    TBiffRecord Next;
    while (Ctx.PeekNextHeader(Header) && (Header.RecId == brCONTINUE || Header.RecId == AlsoId) &&
           Ctx.ReadNextRecord(Next))
        Block.insert(Block.end(), Next.Body.begin(), Next.Body.end());
    return Block;
}

void RecMSODRAWINGGROUP(TReadContext& Ctx, const TBiffRecord& R)
{
    if (Ctx.Version() != xvExcel97)
        return;
    const std::vector<uint8_t> Block = Gather(Ctx, R, brMSODRAWINGGROUP);
    TTabulon& Owner = Ctx.Owner;
    TMSOReadGroup Group;
    Group.InMemory = Owner.PictureOptions & SetOf(poInMemory);
    Group.OnPicture = [&](TXLSPicture& Scratch) {
        std::vector<uint8_t> Bytes = std::move(Scratch.Data);
        TXLSPicture& Picture = Owner.Pictures.Add();
        Picture.AssignPicture(Scratch);
        Picture.Width = Scratch.Width; // not copied by AssignPicture
        Picture.Height = Scratch.Height;
        Picture.SetData(std::move(Bytes));
        if (!Group.InMemory && !Picture.Data.empty())
            Picture.MoveDataToTempFile();
    };
    TAnchorObject Unused;
    Group.Read(Block, Unused);
}

void RecMSODRAWING(TReadContext& Ctx, const TBiffRecord& R)
{
    if (Ctx.Version() != xvExcel97)
        return;
    const std::vector<uint8_t> Block = Gather(Ctx, R, brCONTINUE);
    TSheet& Sheet = Ctx.Sheet();
    TXLSPictures& Pictures = Ctx.Owner.Pictures;
    TMSOReadDrawing Drawing;
    Drawing.OnPictureShape = [&](const TSheetPicture& Scratch, int32_t BlipId) {
        TSheetPicture& Placed = Sheet.SheetPictures.Add();
        Placed.AssignSheetPicture(Scratch);
        // A number naming no picture (one of a kind not kept) leaves it unlinked.
        Placed.SetPicture(Pictures.FindById(BlipId));
    };
    Ctx.Drawing.Anchor.ClearAnchor();
    Drawing.Read(Block, Ctx.Drawing.Anchor);
}

// The text of a cell note: the TXO after the note's OBJ (and the drawing
// record with its text box) gives the length in characters (2 bytes at 10)
// and of the formatting runs (2 bytes at 12); CONTINUE records hold the
// text, each starting with its own flag byte (0: 8-bit, 1: UTF-16LE), then
// one more holds the formatting runs. Each record is taken only when it is
// what the note needs; anything else is left to the loop.
std::string ReadNoteText(TReadContext& Ctx)
{
    TBiffHeader Header;
    TBiffRecord Next;
    if (Ctx.PeekNextHeader(Header) && Header.RecId == brMSODRAWING && Ctx.ReadNextRecord(Next))
        RecMSODRAWING(Ctx, Next);
    if (!Ctx.PeekNextHeader(Header) || Header.RecId != brTXO || !Ctx.ReadNextRecord(Next))
        return std::string();
    TByteCursor Txo = Next.Cursor();
    if (Txo.Remaining() < 14)
        return std::string();
    Txo.Skip(10);
    size_t CharsLeft = Txo.U16();
    const uint16_t RunsLength = Txo.U16();

    std::string Text;
    while (CharsLeft > 0) {
        const auto Body = Ctx.NextContinue();
        if (!Body)
            break;
        TByteCursor C(*Body, "CONTINUE record");
        if (C.AtEnd())
            continue;
        const bool Wide = C.U8() & 1;
        const size_t Count = std::min(CharsLeft, Wide ? C.Remaining() / 2 : C.Remaining());
        const auto Chars = C.Bytes(Wide ? 2 * Count : Count);
        Text += Wide ? Utf16LeToUtf8(Chars.data(), Chars.size()) : Ctx.Text().Decode(Chars);
        CharsLeft -= Count;
    }
    if (RunsLength > 0)
        Ctx.NextContinue();
    return Text;
}

void AddEmbeddedChart(TReadContext& Ctx, const TAnchorObject& Anchor)
{
    TXLSInFileChart& Chart = Ctx.Sheet().InFileCharts.Add(&Ctx.Owner);
    Chart.Records().Anchor.AssignAnchor(Anchor);
}

// BIFF8: a list of subrecords (MSODrawing.h). BIFF3 to BIFF5: object count
// (4), kind (2), id (2), flags (2), then the anchor's corners.
void RecOBJ(TReadContext& Ctx, const TBiffRecord& R)
{
    if (Ctx.Version() == xvExcel97) {
        const TObjInfo Info = ReadObjRecord(R.Body);
        // The shape's anchor before the note's own drawing record may replace it.
        const TAnchorObject Anchor = Ctx.Drawing.Anchor;
        if (Info.Kind == TObjInfo::okChart)
            AddEmbeddedChart(Ctx, Anchor);
        if (!Info.HasNote)
            return;
        const std::string Text = ReadNoteText(Ctx);
        TNote& Note = Ctx.Sheet().Notes.Add();
        Note.AssignAnchor(Anchor);
        Note.AnchorLocked = true;
        Note.ObjectId = Info.Id;
        // Until a NOTE record names the cell (a note whose NOTE record is
        // missing keeps its text, at no cell).
        Note.CellAssigned = false;
        Note.SetTextFromString(Text);
        return;
    }
    TByteCursor C = R.Cursor();
    if (C.Remaining() < 26)
        return;
    C.Skip(4);
    if (C.U16() != TObjInfo::okChart)
        return;
    C.Skip(4);
    TAnchorObject Anchor;
    ReadAnchorCorners(C, Anchor);
    AddEmbeddedChart(Ctx, Anchor);
}

// BIFF8: row (2), column (2), flags (2; bit 1: always shown), id of the
// note's drawing object (2), author. The note made from that object gets
// its cell.
//
// BIFF2 to BIFF5: row (2), column (2), text length (2), text (8-bit). A
// text longer than one record goes on in NOTE records whose row is 0xFFFF,
// each with the length of its own part.
void RecNOTE(TReadContext& Ctx, const TBiffRecord& R)
{
    TByteCursor C = R.Cursor();
    if (C.Remaining() < 6)
        return;
    const uint16_t Row = C.U16();
    const uint16_t Col = C.U16();
    if (Ctx.Version() == xvExcel97) {
        if (C.Remaining() < 4)
            return;
        const uint16_t Flags = C.U16();
        TNote* Note = Ctx.Sheet().Notes.FindByObjectId(C.U16());
        if (!Note)
            return;
        Note->SetCellRow(Row);
        Note->SetCellCol(Col);
        Note->CellAssigned = true;
        Note->AlwaysVisible = Flags & 0x0002;
        return;
    }
    const uint16_t Length = C.U16();
    const auto Chars = C.Bytes(std::min<size_t>(Length, C.Remaining()));
    TDrawingReadState& State = Ctx.Drawing;
    if (Row == 0xFFFF) {
        if (!State.OldNote)
            return;
    } else {
        TNote& Note = Ctx.Sheet().Notes.Add();
        Note.SetCellRow(Row);
        Note.SetCellCol(Col);
        State.OldNote = &Note;
        State.OldNoteText.clear();
    }
    // Decoded whole, so that a character of a multi-byte code page split
    // between two records comes out right.
    State.OldNoteText.append(Chars.begin(), Chars.end());
    State.OldNote->SetTextFromString(Ctx.Text().Decode(State.OldNoteText));
}

} // namespace

std::span<const TRecordHandler> DrawingHandlers()
{
    static const TRecordHandler Rows[] = {
        {brMSODRAWINGGROUP, RecMSODRAWINGGROUP, TNeeds::Nothing},
        {brMSODRAWING, RecMSODRAWING, TNeeds::Sheet},
        {brOBJ, RecOBJ, TNeeds::Sheet},
        {brNOTE, RecNOTE, TNeeds::Sheet},
    };
    return Rows;
}
