#include "DecodeFormula.h"

#include "ExcelFunc.h"
#include "FormulaRefs.h"
#include "FormulaTokens.h"
#include "Names.h"

#include "model/ByteCursor.h"
#include "model/Exception.h"
#include "model/Locale.h"
#include "model/NumberText.h"
#include "model/TextPolicy.h"
#include "model/TextCodec.h"
#include "model/XLSUtils.h"

#include <span>
#include <vector>

const char* const FormulaTrueText = "TRUE";
const char* const FormulaFalseText = "FALSE";

char ArgSeparator()
{
    return SystemListSeparator();
}

namespace {

const char* const ValMissingText = "<Val missing>";
const char* const NoLookupText = "#NAME?";

// Operand stacks of finished decoders, kept per thread for the next ones so
// that decoding a formula costs no allocation for its stack (a decoder may
// run inside another's name lookup, so each takes a stack of its own).
thread_local std::vector<std::vector<std::string>> SpareStacks;

std::vector<std::string> TakeStack()
{
    if (SpareStacks.empty()) {
        std::vector<std::string> Stack;
        Stack.reserve(8);
        return Stack;
    }
    std::vector<std::string> Stack = std::move(SpareStacks.back());
    SpareStacks.pop_back();
    return Stack;
}

void GiveStack(std::vector<std::string>&& Stack)
{
    if (SpareStacks.size() >= 4 || Stack.capacity() > 64)
        return;
    Stack.clear();
    SpareStacks.push_back(std::move(Stack));
}

// Thrown when a tArray's values are not all in the constant-array area; the
// decoder turns it into the marker text that ends the formula.
struct TMissingArrayData {};

// A text constant between double quotes, quotes inside doubled.
void AppendQuoted(std::string& Out, const std::string& Text)
{
    Out += '"';
    for (char C : Text) {
        Out += C;
        if (C == '"')
            Out += '"';
    }
    Out += '"';
}

std::span<const uint8_t> BytesOf(const uint8_t* Data, int Len)
{
    return Data && Len > 0 ? std::span<const uint8_t>(Data, static_cast<size_t>(Len)) : std::span<const uint8_t>();
}

class TDecoder {
public:
    TDecoder(TExcelVersion Version, const uint8_t* Tokens, int Len, int Col, int Row,
             const TFormulaNameLookup& Lookup, const uint8_t* Extra, int ExtraLen, const TTextPolicy* Text)
        : Version(Version), BIFF8(IsBIFF8(Version)), Column(TokenVersionColumn(Version)),
          Tokens(BytesOf(Tokens, Len)), Tok(this->Tokens, "formula"), Arr(BytesOf(Extra, ExtraLen), "constant array"),
          Col(Col), Row(Row), Lookup(Lookup), Policy(Text), Sep(ArgSeparator()), Stack(TakeStack())
    {
    }
    ~TDecoder() { GiveStack(std::move(Stack)); }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    std::string Run()
    {
        while (!Tok.AtEnd()) {
            const std::span<const uint8_t> Rest = Tokens.subspan(Tok.Offset());
            const uint8_t Id = Rest[0];
            const TTokenSize Size = MeasureTokenIn(Column, Rest);
            if (Size.Status == TTokenSize::Unknown) {
                Stack.push_back(StrFmt("Unknown ptg[%.2X]", Id));
                break;
            }
            if (Size.Status == TTokenSize::Truncated) {
                Stack.push_back(StrFmt("Truncated ptg[%.2X]", Id));
                break;
            }
            Op = TByteCursor(Rest.subspan(1, Size.Size - 1), "formula token");
            Tok.Skip(Size.Size);
            try {
                if (!Token(Id))
                    break;
            } catch (const TMissingArrayData&) {
                Stack.push_back(StrFmt("Missing array data ptg[%.2X]", Id));
                break;
            }
        }
        if (Stack.empty())
            return "[ERROR]";
        return std::move(Stack.back());
    }

private:
    TExcelVersion Version;
    bool BIFF8;
    size_t Column;
    std::span<const uint8_t> Tokens;
    TByteCursor Tok; // the token array
    TByteCursor Op;  // the operands of the token being decoded, exactly as the token table sizes them
    TByteCursor Arr; // the constant-array area after the tokens
    int Col;
    int Row;
    const TFormulaNameLookup& Lookup;
    const TTextPolicy* Policy; // nullptr: as a workbook without a CODEPAGE record
    char Sep;
    bool ExternName = false; // between tSheet and tEndSheet (BIFF2 to BIFF4)
    int ExternSheet = 0;      // the EXTERNSHEET index of the last tSheet
    std::vector<std::string> Stack;

    std::string EarlyText(std::span<const uint8_t> Bytes) const
    {
        return Policy ? Policy->Decode(Bytes) : TTextPolicy(Version, 0, 0).Decode(Bytes);
    }

    // Handles one token whose identifier has been read; false ends decoding.
    bool Token(uint8_t Id)
    {
        switch (TokenBase(Id)) {
        case ptgEnd:
            return false;
        case ptgExp:
        case ptgTbl:
            return PushCellPointer(Id);
        case ptgAdd: Infix("+"); break;
        case ptgSub: Infix("-"); break;
        case ptgMul: Infix("*"); break;
        case ptgDiv: Infix("/"); break;
        case ptgPower: Infix("^"); break;
        case ptgConcat: Infix("&"); break;
        case ptgLT: Infix("<"); break;
        case ptgLE: Infix("<="); break;
        case ptgEQ: Infix("="); break;
        case ptgGE: Infix(">="); break;
        case ptgGT: Infix(">"); break;
        case ptgNE: Infix("<>"); break;
        case ptgIsect: Infix(" "); break;
        case ptgList: Infix(","); break; // a union is always written with a comma
        case ptgRange: Infix(":"); break;
        case ptgUplus:
            // Shown as typed, as spreadsheets show it.
            if (Stack.empty())
                Stack.emplace_back(ValMissingText);
            else
                Stack.back().insert(0, 1, '+');
            break;
        case ptgUminus:
            if (Stack.empty())
                Stack.emplace_back(ValMissingText);
            else
                Stack.back().insert(0, 1, '-');
            break;
        case ptgPercent:
            if (Stack.empty())
                Stack.emplace_back(ValMissingText);
            else
                Stack.back() += '%';
            break;
        case ptgParen: {
            std::string& Top = TopFor("parenthesis");
            Top.insert(0, 1, '(');
            Top += ')';
            break;
        }
        case ptgMissArg:
            Stack.emplace_back();
            break;
        case ptgStr:
            PushString();
            break;
        case ptgAttr:
            Attribute();
            break;
        case ptgSheet:
            // Reserved (4), the EXTERNSHEET index of the names up to
            // tEndSheet (2), reserved (4).
            Op.Skip(4);
            ExternSheet = Op.I16();
            ExternName = true;
            break;
        case ptgEndSheet:
            ExternName = false;
            break;
        case ptgErr:
            Stack.push_back(ErrorCodeToText(Op.U8()));
            break;
        case ptgBool:
            Stack.emplace_back(Op.U8() ? FormulaTrueText : FormulaFalseText);
            break;
        case ptgInt:
            Stack.push_back(std::to_string(Op.U16()));
            break;
        case ptgNum:
            Stack.push_back(GeneralNumberText(Op.F64()));
            break;
        case ptgArray:
            PushArray();
            break;
        case ptgFunc:
            Func();
            break;
        case ptgFuncVar:
            FuncVar();
            break;
        case ptgName:
            Name();
            break;
        case ptgRef: {
            const TCellAddr A = ReadAddr();
            std::string Text;
            AppendRefText(Text, A);
            Stack.push_back(std::move(Text));
            break;
        }
        case ptgArea:
            Stack.push_back(AreaText(false));
            break;
        case ptgMemArea:
            SkipAreaList();
            break; // the sub-expression's tokens follow and decode as usual
        case ptgMemErr:
        case ptgMemNoMem:
        case ptgMemFunc:
        case ptgMemAreaN:
        case ptgMemNoMemN:
            break; // the sub-expression's tokens follow and decode as usual
        case ptgRefErr:
            Stack.emplace_back(ErrorCodeToText(0x17));
            break;
        case ptgAreaErr:
            Stack.emplace_back(ErrorCodeToText(0x17));
            break;
        case ptgRefN: {
            const TCellAddr A = ReadAddr(true);
            std::string Text;
            AppendRefText(Text, A);
            Stack.push_back(std::move(Text));
            break;
        }
        case ptgAreaN:
            Stack.push_back(AreaText(true));
            break;
        case ptgNameX:
            NameX();
            break;
        case ptgRef3d:
        case ptgArea3d:
        case ptgRefErr3d:
        case ptgAreaErr3d:
            Ref3d(TokenBase(Id));
            break;
        default:
            // Sized, but without a text: command-equivalent functions of
            // macro sheets, whose names no table here holds.
            Stack.push_back(StrFmt("Unknown ptg[%.2X]", Id));
            return false;
        }
        return true;
    }

    std::string LookupText(uint8_t Kind, int Index, int NameIndex) const
    {
        if (!Lookup)
            return NoLookupText;
        std::string Text;
        Lookup(Kind, Index, NameIndex, Text);
        return Text;
    }

    std::string& TopFor(const char* What)
    {
        if (Stack.empty())
            throw Exception(StrFmt("Too few operands for %s in formula", What));
        return Stack.back();
    }

    void Infix(const char* Op)
    {
        if (Stack.size() < 2) {
            Stack.emplace_back(ValMissingText);
            return;
        }
        std::string Right = std::move(Stack.back());
        Stack.pop_back();
        std::string& Left = Stack.back();
        Left += Op;
        Left += Right;
    }

    // Removes the N top entries; "(" + them, deepest first, separated + ")"
    // is appended to Text.
    void AppendArguments(std::string& Text, size_t N, const char* What, const char* Name)
    {
        if (Stack.size() < N)
            throw Exception(StrFmt("Too few operands for %s %s in formula", What, Name));
        Text += '(';
        for (size_t I = Stack.size() - N; I < Stack.size(); ++I) {
            if (I != Stack.size() - N)
                Text += Sep;
            Text += Stack[I];
        }
        Text += ')';
        Stack.resize(Stack.size() - N);
    }

    // tExp (array formula or shared formula cell) and tTbl (data table cell)
    // carry the address of the cell that holds the formula instead of
    // tokens: row (2), column (2; BIFF2: 1). The cell is shown as a relative
    // reference, in braces for tExp as array formulas are shown.
    bool PushCellPointer(uint8_t Id)
    {
        const uint16_t R = Op.U16();
        const uint16_t C = Version <= xvExcel21 ? Op.U8() : Op.U16();
        std::string Text;
        if (Id == ptgExp)
            Text += '{';
        AppendRefText(Text, {R, C & 0xFF, true, true});
        if (Id == ptgExp)
            Text += '}';
        Stack.push_back(std::move(Text));
        return true;
    }

    void PushString()
    {
        const size_t Count = Op.U8();
        std::string Text;
        if (BIFF8) {
            const uint8_t Flags = Op.U8();
            if (Flags & 1)
                AppendQuoted(Text, Utf16LeToUtf8(Op.Bytes(2u * Count).data(), 2u * Count));
            else
                AppendQuoted(Text, Latin1ToUtf8(Op.Bytes(Count).data(), Count));
        } else {
            AppendQuoted(Text, EarlyText(Op.Bytes(Count)));
        }
        Stack.push_back(std::move(Text));
    }

    void Attribute()
    {
        // Flags (1), then data and a choose attribute's jump table, which
        // show nothing.
        const uint8_t Flags = Op.U8();
        if (!(Flags & AttrChoose) && (Flags & AttrSum)) {
            std::string& Top = TopFor("SUM attribute");
            Top.insert(0, "SUM(");
            Top += ')';
        }
    }

    void Func()
    {
        const int Index = Version <= xvExcel30 ? Op.U8() : Op.U16();
        std::string Text;
        if (Index < ExcelFunctionCount) {
            const TExcelFunctions& F = ExcelFunctions[Index];
            Text = F.Name;
            AppendArguments(Text, F.MinArgs, "function", F.Name);
        } else {
            Text = StrFmt("?<%d>?", Index);
            AppendArguments(Text, 1, "function", Text.c_str());
        }
        Stack.push_back(std::move(Text));
    }

    void FuncVar()
    {
        size_t N = Op.U8() & 0x7F;
        const char* Name = "1";
        int Index;
        if (Version >= xvExcel50) {
            Index = Op.U16();
            if (Index < ExcelFunctionCount)
                Name = ExcelFunctions[Index & 0x7FFF].Name;
        } else if (Version == xvExcel40) {
            Index = Op.U16() & 0xFF;
            Name = ExcelFunctions[Index].Name;
        } else {
            Index = Op.U8();
            Name = ExcelFunctions[Index].Name;
        }
        // A command of a macro sheet (bit 15) has no name in the function
        // table, and its first operand is an argument like the others; only
        // number 255 (a user-defined command) carries its name as the first
        // operand.
        const bool Command = Version >= xvExcel50 && (Index & 0x8000) && (Index & 0x7FFF) != 255;
        std::string Text;
        if (Command || (Name[0] >= '0' && Name[0] <= '9' && N == 0)) {
            // A command or unlisted function without arguments has no
            // operand to name it (macro sheets store such calls).
            Text = StrFmt("?<%d>?", Index);
        } else if (Name[0] >= '0' && Name[0] <= '9') {
            // Add-in and macro functions: the name travels as the first operand.
            if (Stack.size() < N)
                throw Exception("Too few operands for the function name in formula");
            auto It = Stack.end() - static_cast<std::ptrdiff_t>(N);
            Text = std::move(*It);
            Stack.erase(It);
            --N;
        } else {
            Text = Name;
        }
        const std::string Shown = Text;
        AppendArguments(Text, N, "function", Shown.c_str());
        Stack.push_back(std::move(Text));
    }

    // The 1-based name index comes first in every version. In BIFF2 to
    // BIFF4 a name between tSheet and tEndSheet is a name of the workbook
    // that tSheet's EXTERNSHEET entry names.
    void Name()
    {
        const uint16_t Index = Op.U16();
        if (!BIFF8 && Version != xvExcel50 && ExternName)
            Stack.push_back(LookupText(lkExternName, ExternSheet, Index));
        else
            Stack.push_back(LookupText(lkName, -1, Index));
    }

    void NameX()
    {
        if (BIFF8) {
            const uint16_t RefIndex = Op.U16();
            const uint16_t NameIndex = Op.U16();
            Stack.push_back(LookupText(lkExternSheet, RefIndex, NameIndex));
        } else {
            const int16_t SheetIndex = Op.I16();
            Op.Skip(8);
            const uint16_t NameIndex = Op.U16();
            Stack.push_back(LookupText(lkExternName, SheetIndex, NameIndex));
        }
    }

    TCellAddr ReadAddr(bool Relative = false)
    {
        const uint16_t R = Op.U16();
        const uint16_t C = BIFF8 ? Op.U16() : Op.U8();
        return Relative ? RelativeAddr(BIFF8, R, C, Col, Row) : PlainAddr(BIFF8, R, C);
    }

    // first row, last row, first column, last column
    std::string AreaText(bool Relative)
    {
        const uint16_t R1 = Op.U16();
        const uint16_t R2 = Op.U16();
        const uint16_t C1 = BIFF8 ? Op.U16() : Op.U8();
        const uint16_t C2 = BIFF8 ? Op.U16() : Op.U8();
        std::string Text;
        AppendAreaText(Text, Relative ? RelativeAddr(BIFF8, R1, C1, Col, Row) : PlainAddr(BIFF8, R1, C1),
                       Relative ? RelativeAddr(BIFF8, R2, C2, Col, Row) : PlainAddr(BIFF8, R2, C2), BIFF8);
        return Text;
    }

    // BIFF8: REF index (2), then the tRef/tArea operands; the lookup gives
    // the prefix with its "!". Earlier: EXTERNSHEET index (2, signed,
    // negative for this workbook), 8 reserved, first and last sheet (2 each),
    // then the tRef/tArea operands.
    void Ref3d(uint8_t Base)
    {
        const bool IsArea = Base == ptgArea3d || Base == ptgAreaErr3d;
        const bool IsErr = Base == ptgRefErr3d || Base == ptgAreaErr3d;
        std::string Text;
        if (BIFF8) {
            const uint16_t RefIndex = Op.U16();
            Text = LookupText(lkExternSheet, RefIndex, -1);
        } else {
            const int16_t SheetIndex = Op.I16();
            Op.Skip(8);
            const uint16_t First = Op.U16();
            const uint16_t Last = Op.U16();
            if (SheetIndex >= 0) {
                // Another workbook: its EXTERNSHEET entry gives the whole
                // prefix, "!" included.
                Text = LookupText(lkExternSheet, SheetIndex, -1);
            } else if (First == 0xFFFF || Last == 0xFFFF) {
                Text = ErrorCodeToText(0x17); // a deleted sheet
            } else {
                std::string Sheets = LookupText(lkSheetName, First, -1);
                if (First != Last) {
                    Sheets += ':';
                    Sheets += LookupText(lkSheetName, Last, -1);
                }
                Text = QuoteSheetName(Sheets);
                Text += '!';
            }
        }
        if (IsErr) {
            // A reference into a sheet that is gone altogether is one "#REF!".
            const std::string Error = ErrorCodeToText(0x17);
            if (Text != Error)
                Text += Error;
        } else if (IsArea) {
            Text += AreaText(false);
        } else {
            AppendRefText(Text, ReadAddr());
        }
        Stack.push_back(std::move(Text));
    }

    // Throws TMissingArrayData unless Count more bytes of the constant-array
    // area remain.
    void NeedArrayBytes(size_t Count) const
    {
        if (Count > Arr.Remaining())
            throw TMissingArrayData{};
    }

    // A tMemArea's list of areas in the constant-array area: a count (2),
    // then per area its first and last row (2 each) and first and last column
    // (BIFF8: 2 each, earlier: 1 each). Nothing of it is shown; when it is
    // not all there, the area's later blocks cannot be found either.
    void SkipAreaList()
    {
        if (Arr.Remaining() < 2) {
            Arr = TByteCursor();
            return;
        }
        const size_t Count = Arr.U16();
        const size_t Size = Count * (BIFF8 ? 8 : 6);
        if (Size > Arr.Remaining())
            Arr = TByteCursor();
        else
            Arr.Skip(Size);
    }

    // The next block of the constant-array area: the number of columns (1)
    // and rows (2), both minus 1 in BIFF8 (earlier versions store the counts,
    // 0 columns meaning 256), then the values row by row, each a type byte
    // and 8 bytes, or for a text its character count (2), flags (1) and
    // characters. Columns are separated by the list separator, rows by ";"
    // (by "|" where the list separator is ";").
    void PushArray()
    {
        NeedArrayBytes(3);
        uint32_t Cols = Arr.U8();
        uint32_t Rows = Arr.U16();
        if (BIFF8) {
            ++Cols;
            ++Rows;
        } else if (Cols == 0) {
            Cols = 256;
        }
        const char RowSep = Sep == ';' ? '|' : ';';
        std::string Text = "{";
        for (uint32_t R = 0; R < Rows; ++R) {
            for (uint32_t C = 0; C < Cols; ++C) {
                if (C > 0)
                    Text += Sep;
                else if (R > 0)
                    Text += RowSep;
                NeedArrayBytes(1);
                const uint8_t Type = Arr.U8();
                switch (Type) {
                case 0x00: // empty
                    NeedArrayBytes(8);
                    Arr.Skip(8);
                    break;
                case 0x01:
                    NeedArrayBytes(8);
                    Text += GeneralNumberText(Arr.F64());
                    break;
                case 0x02: {
                    NeedArrayBytes(3);
                    const size_t Chars = Arr.U16();
                    const uint8_t Flags = Arr.U8();
                    const size_t Bytes = (Flags & 1) ? 2 * Chars : Chars;
                    NeedArrayBytes(Bytes);
                    const std::span<const uint8_t> Data = Arr.Bytes(Bytes);
                    if (Flags & 1)
                        AppendQuoted(Text, Utf16LeToUtf8(Data.data(), Data.size()));
                    else if (BIFF8)
                        AppendQuoted(Text, Latin1ToUtf8(Data.data(), Data.size()));
                    else
                        AppendQuoted(Text, EarlyText(Data));
                    break;
                }
                case 0x04: // Boolean: value (1), 7 unused
                    NeedArrayBytes(8);
                    Text += Arr.U8() ? FormulaTrueText : FormulaFalseText;
                    Arr.Skip(7);
                    break;
                case 0x10: // error: code (1), 7 unused
                    NeedArrayBytes(8);
                    Text += ErrorCodeToText(Arr.U8());
                    Arr.Skip(7);
                    break;
                default:
                    // A value that cannot be sized: the rest of the area is
                    // unreadable, so the block ends here and a later tArray
                    // reports its data as missing.
                    Text += StrFmt("Bad element ID#%d in array", Type);
                    Arr = TByteCursor();
                    Text += '}';
                    Stack.push_back(std::move(Text));
                    return;
                }
            }
        }
        Text += '}';
        Stack.push_back(std::move(Text));
    }
};

} // namespace

std::string DecodeFormulaTokens(TExcelVersion Version, const uint8_t* Tokens, int Len, int Col, int Row,
                                const TFormulaNameLookup& Lookup, const uint8_t* Extra, int ExtraLen,
                                const TTextPolicy* Text)
{
    if (!Tokens || Len <= 0)
        return "[ERROR]";
    return TDecoder(Version, Tokens, Len, Col, Row, Lookup, Extra, ExtraLen, Text).Run();
}
