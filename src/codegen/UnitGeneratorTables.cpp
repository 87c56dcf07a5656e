#include "UnitGeneratorTables.h"

#include "CellValueEmitter.h"
#include "ParallelParts.h"
#include "PascalText.h"
#include "SheetFeed.h"
#include "model/Tabulon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>
#include <string>
#include <vector>

namespace {

// Cells or row records per table block; also the size from which the table
// form is used, so that the plain lines stay for every workbook whose
// section the plain form writes in one procedure.
constexpr int BlockSize = 2000;

void AppendInt(std::string& Out, int Value)
{
    char Buf[16];
    Out.append(Buf, std::to_chars(Buf, Buf + sizeof Buf, Value).ptr);
}

// Copies Text to P and returns the end.
char* Put(char* P, std::string_view Text)
{
    std::memcpy(P, Text.data(), Text.size());
    return P + Text.size();
}

// One kind of call: its table's record type and name, and the statement
// that makes the call for one element.
struct TTableKind {
    const char* Type;
    const char* Name;
    const char* Call;
};

const TTableKind CellKinds[] = {
    {"TBlankData", "Blanks", "WriteBlank(C, R, F)"},
    {"TNumberData", "Numbers", "WriteNumber(C, R, F, V)"},
    {"TTextData", "Texts", "WriteString(C, R, F, S)"},
    {"TBooleanData", "Booleans", "WriteBoolean(C, R, F, V)"},
    {"TFormulaData", "Formulas", "WriteNumFormula(C, R, F, S, V)"},
};

// A block of elements of one kind, each one line of the constant array. The
// lines are kept one after another in one text, each with its comma and line
// end, so a block costs no allocation per element once the first block has
// grown it, and goes out in one piece.
class TBlock {
public:
    bool Empty() const { return FSize == 0; }
    size_t Size() const { return FSize; }
    // The text the element being added goes to; Close ends it.
    std::string& Text() { return FText; }
    void Close()
    {
        FText += ",\r\n";
        FLastStart = FOpenStart;
        FOpenStart = FText.size();
        ++FSize;
    }
    // Writes the lines, the last ending the array, and empties the block.
    void Write(TLineSink& Out)
    {
        Out.AddLines(std::string_view(FText).substr(0, FLastStart));
        FLast.assign(FText, FLastStart, FText.size() - FLastStart - 3);
        FLast += ");";
        Out.AddLine(FLast);
        FText.clear();
        FSize = FLastStart = FOpenStart = 0;
    }

private:
    std::string FText;
    size_t FSize = 0;
    size_t FLastStart = 0; // where the last element closed starts
    size_t FOpenStart = 0; // where the element being added starts
    std::string FLast;
};

// Writes one block's constants and the procedure Name that makes its calls on
// Target ("XLS.Sheets[0]."); Extra holds statements for values that have no
// constant form (NaN and infinities).
void WriteBlockProcedure(TLineSink& Out, const std::string& Name, const std::string& Suffix,
                         const std::string& Target, const TTableKind* Kinds, TBlock* Blocks, size_t KindCount,
                         std::vector<std::string>& Extra)
{
    std::vector<char> Written(KindCount);
    for (size_t K = 0; K < KindCount; ++K)
        Written[K] = !Blocks[K].Empty();
    for (size_t K = 0; K < KindCount; ++K) {
        if (Blocks[K].Empty())
            continue;
        Out.AddLine("const");
        Out.AddLine("  " + std::string(Kinds[K].Name) + Suffix + ": array[0.." + std::to_string(Blocks[K].Size() - 1) +
                    "] of " + Kinds[K].Type + " = (");
        Blocks[K].Write(Out);
        Out.AddLine("");
    }
    Out.AddLine("procedure " + Name + Suffix + "(XLS: TTabulon);");
    Out.AddLine("var");
    Out.AddLine("  I: Integer;");
    Out.AddLine("begin");
    for (size_t K = 0; K < KindCount; ++K) {
        if (!Written[K])
            continue;
        const std::string Table = Kinds[K].Name + Suffix;
        Out.AddLine("  for I := 0 to High(" + Table + ") do");
        Out.AddLine("    with " + Table + "[I] do " + Target + Kinds[K].Call + ";");
    }
    for (const std::string& Line : Extra)
        Out.AddLine(Line);
    Extra.clear();
    Out.AddLine("end;");
    Out.AddLine("");
}

bool HasConstantForm(double Value)
{
    return std::isfinite(Value);
}

} // namespace

bool CellValuesAsTables(TTabulon& XLS)
{
    long Count = 0;
    for (int S = 0; S < XLS.Sheets().Count(); ++S)
        Count += XLS.Sheets()[S].Cells.Count();
    return Count > BlockSize;
}

bool RowsAsTables(const TTabulon& XLS)
{
    long Count = 0;
    for (int S = 0; S < XLS.Sheets().Count(); ++S)
        Count += XLS.Sheets()[S].RowInfoCount();
    return Count > BlockSize;
}

bool CellValuesAsTables(std::span<TSheet* const> Sheets)
{
    long Count = 0;
    for (const TSheet* Sheet : Sheets)
        Count += Sheet->Cells.Count();
    return Count > BlockSize;
}

bool RowsAsTables(std::span<TSheet* const> Sheets)
{
    long Count = 0;
    for (const TSheet* Sheet : Sheets)
        Count += Sheet->RowInfoCount();
    return Count > BlockSize;
}

void WriteTableTypes(TLineSink& Out, bool Cells, bool Rows)
{
    if (!Cells && !Rows)
        return;
    Out.AddLine("type");
    if (Cells) {
        // C, R, F: column, row and format index of the cell.
        Out.AddLine("  TBlankData = record C, R, F: Word; end;");
        Out.AddLine("  TNumberData = record C, R, F: Word; V: Double; end;");
        Out.AddLine("  TTextData = record C, R, F: Word; S: UnicodeString; end;");
        Out.AddLine("  TBooleanData = record C, R, F: Word; V: Boolean; end;");
        Out.AddLine("  TFormulaData = record C, R, F: Word; S: UnicodeString; V: Double; end;");
    }
    if (Rows)
        Out.AddLine("  TRowData = record Row, Col1, Col2, Height, Options, Format: Word; end;");
    Out.AddLine("");
}

namespace {

// What the table form makes of a run of cells, in their order: each entry is
// an element of one kind's table, a line of the block procedure (a comment,
// or a call for a number no constant holds), or a cell that gets nothing.
struct TFormattedCells {
    enum TWhat : uint8_t { Comment = std::size(CellKinds), Call, Nothing };
    struct TEntry {
        uint8_t What; // an index in CellKinds, or one of the above
        size_t End; // where the entry's text ends in Text
    };
    std::string Text;
    std::vector<TEntry> Entries;

    void Clear()
    {
        Text.clear();
        Entries.clear();
    }
    void Add(uint8_t What) { Entries.push_back({What, Text.size()}); }
};

// Formats the cells in the table form into Out; Target is the sheet's
// prefix of a call ("XLS.Sheets[0].").
void FormatCells(const TEmitContext& Ctx, TSheet& Sheet, const std::string& Target, std::span<TCell* const> Cells,
                 TFormattedCells& Out)
{
    TCellCall Call;
    std::string& Text = Out.Text;
    for (TCell* Cell : Cells) {
        DescribeCell(Ctx, Sheet, *Cell, Call);
        if (!Call.Comment.empty()) {
            Text += Call.Comment;
            Out.Add(TFormattedCells::Comment);
        }
        if (Call.Kind == TCellCall::ckNone) {
            Out.Add(TFormattedCells::Nothing);
            continue;
        }
        const bool Number = Call.Kind == TCellCall::ckNumber || Call.Kind == TCellCall::ckNumFormula;
        if (Number && !HasConstantForm(Call.Number)) {
            // No constant of the language holds these; a plain call does.
            Text += "  ";
            Text += Target;
            Text += Call.Kind == TCellCall::ckNumber ? "WriteNumber(" : "WriteNumFormula(";
            AppendInt(Text, Call.Col);
            Text += ", ";
            AppendInt(Text, Call.Row);
            Text += ", ";
            AppendInt(Text, Call.Format);
            if (Call.Kind == TCellCall::ckNumFormula) {
                Text += ", ";
                AppendPascalString(Text, Call.Text);
            }
            Text += ", ";
            AppendFloatToPascal(Text, Call.Number);
            Text += ");";
            Out.Add(TFormattedCells::Call);
            continue;
        }
        uint8_t Kind = 0;
        switch (Call.Kind) {
        case TCellCall::ckBlank: Kind = 0; break;
        case TCellCall::ckNumber: Kind = 1; break;
        case TCellCall::ckText: Kind = 2; break;
        case TCellCall::ckBoolean: Kind = 3; break;
        case TCellCall::ckNumFormula: Kind = 4; break;
        case TCellCall::ckNone: break;
        }
        // The fixed part is put together in place; only a text goes
        // through the string.
        char Head[96 + FloatToPascalSize];
        char* P = Put(Head, "    (C:");
        P = std::to_chars(P, P + 11, Call.Col).ptr;
        P = Put(P, ";R:");
        P = std::to_chars(P, P + 11, Call.Row).ptr;
        P = Put(P, ";F:");
        P = std::to_chars(P, P + 11, Call.Format).ptr;
        switch (Call.Kind) {
        case TCellCall::ckNumber:
            P = Put(P, ";V:");
            P = FloatToPascalChars(P, Call.Number);
            break;
        case TCellCall::ckText:
            P = Put(P, ";S:");
            Text.append(Head, P);
            AppendPascalString(Text, Call.Text);
            P = Head;
            break;
        case TCellCall::ckBoolean:
            P = Put(P, Call.Bool ? ";V:True" : ";V:False");
            break;
        case TCellCall::ckNumFormula:
            P = Put(P, ";S:");
            Text.append(Head, P);
            AppendPascalString(Text, Call.Text);
            P = Put(Head, ";V:");
            P = FloatToPascalChars(P, Call.Number);
            break;
        default: break;
        }
        *P++ = ')';
        Text.append(Head, P);
        Out.Add(Kind);
    }
}

} // namespace

void WriteCellValueTables(TTabulon& XLS, const TUnitOptions& Options, TLineSink& Out, TSheetFeed* Feed)
{
    constexpr size_t KindCount = std::size(CellKinds);
    // Cells are formatted a window at a time, the window cut into parts that
    // run side by side. Meanwhile the calling thread, in a part of its own,
    // fills the blocks from the window before (in cell order) and gathers the
    // cells of the window after, then takes formatting parts left untaken.
    // Two windows take turns: the one filled from is the one gathered into
    // next, by the same thread, and filling reads only its texts.
    constexpr size_t WindowSize = size_t(1) << 15;
    struct TWindow {
        std::vector<TCell*> Cells;
        std::vector<TFormattedCells> Parts;
        size_t PartCount = 0;
    };
    TWindow Windows[2];
    TPartRunner Runner;
    TWindow* Pending = nullptr; // formatted, its blocks not yet filled
    TBlock Blocks[KindCount];
    std::vector<std::string> Extra;
    const TEmitContext Ctx{XLS, Options, Out};
    int Procedures = 0;
    int InBlock = 0;
    const std::string* Target = nullptr;
    auto Flush = [&] {
        if (InBlock == 0)
            return;
        WriteBlockProcedure(Out, "AddCellValues", std::to_string(++Procedures), *Target, CellKinds, Blocks, KindCount,
                            Extra);
        InBlock = 0;
    };
    auto Fill = [&] {
        if (!Pending)
            return;
        for (size_t P = 0; P < Pending->PartCount; ++P) {
            const std::string_view Text = Pending->Parts[P].Text;
            size_t Start = 0;
            for (const TFormattedCells::TEntry& Entry : Pending->Parts[P].Entries) {
                const std::string_view Item = Text.substr(Start, Entry.End - Start);
                Start = Entry.End;
                if (Entry.What == TFormattedCells::Comment) {
                    Extra.emplace_back(Item);
                    continue;
                }
                if (Entry.What == TFormattedCells::Nothing)
                    continue;
                if (Entry.What == TFormattedCells::Call) {
                    Extra.emplace_back(Item);
                } else {
                    Blocks[Entry.What].Text().append(Item);
                    Blocks[Entry.What].Close();
                }
                if (++InBlock == BlockSize)
                    Flush();
            }
        }
        Pending = nullptr;
    };
    for (int S = 0;; ++S) {
        TSheet* const Found = SheetToWrite(XLS, Feed, S);
        if (!Found)
            break;
        TSheet& Sheet = *Found;
        const std::string SheetTarget = "XLS.Sheets[" + std::to_string(S) + "].";
        Target = &SheetTarget;
        Sheet.Cells.BeginIterate();
        const auto Gather = [&Sheet](TWindow& W) {
            W.Cells.clear();
            for (TCell* Cell = nullptr; W.Cells.size() < WindowSize && (Cell = Sheet.Cells.GetNext());)
                W.Cells.push_back(Cell);
        };
        TWindow* W = Windows;
        Gather(*W);
        while (!W->Cells.empty()) {
            if (Feed)
                Feed->CheckStop();
            TWindow* const Next = W == Windows ? Windows + 1 : Windows;
            const bool More = W->Cells.size() == WindowSize;
            const size_t Count = W->Cells.size();
            W->PartCount = PartsFor(Count);
            if (W->Parts.size() < W->PartCount)
                W->Parts.resize(W->PartCount);
            const auto Work = [&](size_t P) {
                if (P == 0) {
                    Fill();
                    if (More)
                        Gather(*Next);
                    else
                        Next->Cells.clear();
                    return;
                }
                --P;
                const size_t First = PartStart(Count, W->PartCount, P);
                W->Parts[P].Clear();
                FormatCells(Ctx, Sheet, SheetTarget,
                            std::span<TCell* const>(W->Cells).subspan(First, PartStart(Count, W->PartCount, P + 1) - First),
                            W->Parts[P]);
            };
            if (W->PartCount > 1 && !KeepToOneThread(Feed)) {
                Runner.Run(W->PartCount + 1, Work);
            } else {
                for (size_t P = 0; P <= W->PartCount; ++P)
                    Work(P);
            }
            Pending = W;
            W = Next;
        }
        // Blocks do not cross sheets.
        Fill();
        Flush();
    }
    Out.AddLine("procedure AddCellValues(XLS: TTabulon);");
    Out.AddLine("begin");
    for (int I = 1; I <= Procedures; ++I)
        Out.AddLine("  AddCellValues" + std::to_string(I) + "(XLS);");
    Out.AddLine("end;");
    Out.AddLine("");
}

void WriteRowTables(const TTabulon& XLS, TLineSink& Out)
{
    static const TTableKind RowKind[] = {
        {"TRowData", "Rows", "AddROW(Row, Col1, Col2, Height, Options, Format)"}};
    static const char* const Fields[] = {"(Row:", ";Col1:", ";Col2:", ";Height:", ";Options:", ";Format:"};
    // The blocks of a window of rows are filled side by side, then written
    // in order.
    constexpr size_t WindowBlocks = 8;
    std::vector<TBlock> Blocks(WindowBlocks);
    TPartRunner Runner;
    std::vector<std::string> Extra;
    int Procedures = 0;
    for (int S = 0; S < XLS.Sheets().Count(); ++S) {
        const TSheet& Sheet = XLS.Sheets()[S];
        const std::string Target = "XLS.Sheets[" + std::to_string(S) + "].";
        const size_t Count = Sheet.RowInfo.size();
        for (size_t First = 0; First < Count; First += WindowBlocks * BlockSize) {
            const size_t InWindow = std::min(Count - First, WindowBlocks * BlockSize);
            const size_t BlockCount = (InWindow + BlockSize - 1) / BlockSize;
            const size_t PartCount = std::min(PartsFor(InWindow), BlockCount);
            Runner.Run(PartCount, [&](size_t P) {
                for (size_t B = PartStart(BlockCount, PartCount, P); B < PartStart(BlockCount, PartCount, P + 1); ++B) {
                    const size_t From = First + B * BlockSize;
                    const size_t To = std::min(From + BlockSize, Count);
                    for (size_t I = From; I < To; ++I) {
                        char Line[128];
                        char* P = Put(Line, "    ");
                        for (size_t W = 0; W < 6; ++W) {
                            P = Put(P, Fields[W]);
                            P = std::to_chars(P, P + 11, Sheet.RowInfo[I][W]).ptr;
                        }
                        *P++ = ')';
                        Blocks[B].Text().append(Line, P);
                        Blocks[B].Close();
                    }
                }
            });
            for (size_t B = 0; B < BlockCount; ++B)
                WriteBlockProcedure(Out, "AddRows", std::to_string(++Procedures), Target, RowKind, &Blocks[B], 1,
                                    Extra);
        }
    }
    Out.AddLine("procedure AddRows(XLS: TTabulon);");
    Out.AddLine("begin");
    for (int I = 1; I <= Procedures; ++I)
        Out.AddLine("  AddRows" + std::to_string(I) + "(XLS);");
    Out.AddLine("end;");
    Out.AddLine("");
}
