#include "XLSReader.h"

#include "BiffRecords.h"
#include "ForeignFormat.h"
#include "RecordHandlers.h"
#include "SubstreamRecords.h"
#include "model/Exception.h"
#include "model/Tabulon.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

// The first BOF of BIFF2 to BIFF8 is at most 20 bytes; a larger one means
// the file is not what its first bytes claim.
constexpr uint16_t MaxBOFSize = 256;

// Every subject's rows joined into one table, and an index from identifier
// to 1-based position in it (0 = no row), so that a record is dispatched with
// one array load whatever its identifier.
struct TDispatch {
    std::vector<TRecordHandler> Rows;
    // The name each row's records give in messages ("FONT record").
    std::vector<const char*> Contexts;
    std::array<uint8_t, 65536> Index{};

    TDispatch()
    {
        for (const auto Subject : {SubstreamHandlers, GlobalsHandlers, CellHandlers, SheetHandlers, NameHandlers,
                                   DrawingHandlers, ValidationHandlers})
            for (const TRecordHandler& Row : Subject()) {
                if (Index[Row.Id] != 0)
                    throw std::logic_error(StrFmt("Record 0x%.4X has two handlers", Row.Id));
                Rows.push_back(Row);
                Contexts.push_back(BiffRecordContext(Row.Id));
                if (Rows.size() > 254)
                    throw std::logic_error("The dispatch index holds positions in one byte");
                Index[Row.Id] = static_cast<uint8_t>(Rows.size());
            }
    }
};

const TDispatch& Dispatch()
{
    static const TDispatch Table;
    return Table;
}

} // namespace

TXLSReader::TXLSReader(TTabulon& Owner) : FOwner(Owner)
{
    FStream.PreserveMacros = Owner.PreserveMacros;
}

TXLSReader::~TXLSReader() = default;

void TXLSReader::Read()
{
    Run([this] { return FStream.OpenRead(FOwner.Filename); });
}

void TXLSReader::ReadBytes(std::vector<uint8_t> Bytes)
{
    Run([this, &Bytes] { return FStream.OpenBytes(std::move(Bytes)); });
}

void TXLSReader::ReadWorkbookStream(std::vector<uint8_t> Bytes, TExcelVersion Version)
{
    Run([this, &Bytes, Version] { return FStream.OpenWorkbookStream(std::move(Bytes), Version); });
}

template <typename TOpen> void TXLSReader::Run(TOpen&& Open)
{
    // The stream is closed however the read ends.
    struct TCloser {
        TXLSStream& Stream;
        ~TCloser() { Stream.Close(); }
    } Closer{FStream};

    FContext = std::make_unique<TReadContext>(FOwner, FStream);
    TReadContext& Ctx = *FContext;
    FRecRing.fill(0);
    FRecNewest = 0;
    FStream.ExtraObjects = &FOwner.ExtraObjects;

    FOwner.SetVersion(Open());
    if (FStream.IsCompound() && !FStream.StreamError().empty())
        throw Exception("Cannot read the workbook stream \"" + FStream.StreamName() + "\": " + FStream.StreamError());
    Ctx.MaxRecordSize = static_cast<size_t>(FOwner.MaxRecordSize());
    Ctx.SharedFormulas.Budget = SharedFormulaBudget(static_cast<size_t>(FStream.StreamSize));

    ReadFirstBOF();
    Progress(0);

    const TDispatch& Table = Dispatch();
    const uint8_t* const Index = Table.Index.data();
    const TRecordHandler* const Rows = Table.Rows.data();
    const char* const* const Contexts = Table.Contexts.data();
    int ProgressCount = 0;
    // The observer and the last sheet it has been told of.
    TReadObserver* const Observer = FOwner.ReadObserver;
    int SheetsTold = -1;
    TBiffHeader Header;
    TBiffRecord Record;
    try {
        while (Ctx.State != TReadState::Done && FStream.Remaining() >= 4) {
            ++Ctx.RecordNumber;
            // Every record before this one has been handled: handlers copy
            // what they keep, so the memory behind can go.
            FStream.ReleaseBefore(static_cast<size_t>(FStream.Position()));
            FStream.NextRecord(Header, Record.Body);
            // Longer than any record this version may hold: skipped.
            if (Header.RecLen > Ctx.MaxRecordSize)
                continue;
            Record.Id = Header.RecId;
            Record.Length = Header.RecLen;
            Record.Number = Ctx.RecordNumber;
            if (++ProgressCount == 100) {
                ProgressCount = 0;
                if (FOwner.OnProgress && FStream.StreamSize > 0)
                    Progress(static_cast<int>(
                        std::nearbyint(static_cast<double>(FStream.Position()) * 100.0 / FStream.StreamSize)));
            }
            if (const uint8_t Slot = Index[Record.Id]) {
                const TRecordHandler& Row = Rows[Slot - 1u];
                Record.Context = Contexts[Slot - 1u];
                if (Ctx.Watch && Row.Reach != TReach::Sheet) [[unlikely]]
                    Ctx.BeforeSharedChange();
                if (Row.Needs == TNeeds::Nothing || Ctx.HasSheet())
                    Row.Handler(Ctx, Record);
            } else if (IsBOFId(Record.Id)) {
                Record.Context = nullptr;
                RecBOF(Ctx, Record);
            }
            if (Observer && Ctx.SheetIndex > SheetsTold &&
                (Ctx.State == TReadState::Between || Ctx.State == TReadState::Done)) [[unlikely]] {
                // A sheet's substream has ended: no later record goes to it.
                SheetsTold = Ctx.SheetIndex;
                Ctx.Watch = Observer->SheetRead(SheetsTold) ? Observer : nullptr;
            }
            FRecRing[++FRecNewest % FRecRing.size()] = static_cast<int32_t>(FStream.Position());
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& E) {
        throw Exception(StrFmt("Error on reading record # %d", Ctx.RecordNumber) + "\r" + E.what());
    }
    Progress(100);
}

std::array<int32_t, 5> TXLSReader::RecPositions() const
{
    std::array<int32_t, 5> Newest;
    for (size_t I = 0; I < Newest.size(); ++I)
        Newest[I] = FRecRing[(FRecNewest - I) % FRecRing.size()];
    return Newest;
}

void TXLSReader::ReadFirstBOF()
{
    TReadContext& Ctx = *FContext;
    TBiffHeader Header;
    if (!FStream.PeekHeader(Header) || !IsBOFId(Header.RecId)) {
        const std::string Kind = DescribeForeignFormat(FStream.Data());
        throw Exception(Kind.empty() ? "BOF is missing in file" : "BOF is missing in file (" + Kind + ")");
    }
    if (Header.RecLen > MaxBOFSize)
        throw Exception("Invalid BOF size");
    TBiffRecord BOF;
    Ctx.ReadNextRecord(BOF);
    // BIFF2 to BIFF8 all carry the version and the substream type; without
    // them the substream cannot be told.
    if (BOF.Length < 4)
        throw Exception("Invalid BOF size");
    TByteCursor Body = BOF.Cursor();
    const uint16_t BiffVersion = Body.U16("the BIFF version");
    const uint16_t Type = Body.U16("the substream type");
    // Some writers put BIFF8 records in a "Book" stream; the BOF says so.
    if (FOwner.GetVersion() == xvExcel50 && BOF.Id == 0x0809 && BiffVersion == 0x0600) {
        FOwner.SetVersion(xvExcel97);
        Ctx.MaxRecordSize = static_cast<size_t>(FOwner.MaxRecordSize());
    }
    // A worksheet file (BIFF2-4) has no globals: its cells go to the first
    // sheet, which is named as other readers name it.
    if (Type == bsWorksheet) {
        Ctx.State = TReadState::Worksheet;
        Ctx.SheetIndex = 0;
        FOwner.Sheets()[0].SetName("Sheet1");
    }
    // Bit 4 of the BIFF8 file-history flags at offset 8 marks a Macintosh file.
    FOwner.IsMac = FOwner.GetVersion() == xvExcel97 && BOF.Length >= 12 && (BOF.Body[8] & 0x10) != 0;
}

void TXLSReader::Progress(int Value)
{
    if (FOwner.OnProgress)
        FOwner.OnProgress(Value);
}
