// Compares what a generated unit rebuilt (the replay program's record) with
// the workbook it was generated from: sheet names from the model, cells from
// the "tabulon --dump-cells" listing. Cells the unit is not meant to rebuild
// are expected to be absent, error formulas to come back as their text cell.
//
// Merged areas, column formats and row records are compared with the model
// always: every one the model holds must come back, in the same order.
//
// Fonts and cell formats are compared with the model when asked for (once
// the generator writes them): every property, the rebuilt workbook's five
// first fonts included, and every format index a cell line names must exist.
//
// Usage: pascal_replay_check BOOK REPLAY_OUTPUT [--cells CELL_DUMP] [--fonts]
// Exit status: 0 same, 1 differences (listed on stdout), 2 usage or read error.

#include "model/ExcelMask.h"
#include "model/Tabulon.h"
#include "model/XLSUtils.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::vector<std::string> SplitTabs(const std::string& Line)
{
    std::vector<std::string> Fields;
    size_t Start = 0;
    for (;;) {
        const size_t Tab = Line.find('\t', Start);
        Fields.push_back(Line.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start));
        if (Tab == std::string::npos)
            return Fields;
        Start = Tab + 1;
    }
}

std::vector<std::string> ReadLines(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    if (!File)
        throw std::runtime_error("cannot open " + Path);
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(File, Line);)
        Lines.push_back(Line);
    return Lines;
}

std::string Shortest(double Value)
{
    // A NaN's sign and payload carry nothing; the runtime that parses the
    // unit's NaN chooses its own.
    if (std::isnan(Value))
        return "nan";
    char Buf[64];
    const auto Res = std::to_chars(Buf, Buf + sizeof Buf, Value);
    return std::string(Buf, Res.ptr);
}

// A number of the cell listing, as shortest round-trip text; nullopt when
// the text is not a number.
std::optional<std::string> NumberFromText(const std::string& Text)
{
    double Value = 0;
    const char* End = Text.data() + Text.size();
    const auto Res = std::from_chars(Text.data(), End, Value);
    if (Res.ec != std::errc() || Res.ptr != End)
        return std::nullopt;
    return Shortest(Value);
}

// The replay prints a number as "#" and the 16 hex digits of its bits.
std::optional<std::string> NumberFromBits(const std::string& Text)
{
    if (Text.size() != 17 || Text[0] != '#')
        return std::nullopt;
    uint64_t Bits = 0;
    const auto Res = std::from_chars(Text.data() + 1, Text.data() + Text.size(), Bits, 16);
    if (Res.ec != std::errc() || Res.ptr != Text.data() + Text.size())
        return std::nullopt;
    double Value;
    std::memcpy(&Value, &Bits, sizeof Value);
    return Shortest(Value);
}

bool IsNumberKind(const std::string& Kind)
{
    return Kind == "Float" || Kind == "NumberFormula";
}

using TKey = std::tuple<long, long, long>;

struct TCellLine {
    TKey Key;
    std::string Text;
};

TKey KeyOf(const std::vector<std::string>& F)
{
    return {std::stol(F[0]), std::stol(F[1]), std::stol(F[2])};
}

std::string Join(const std::vector<std::string>& F)
{
    std::string Line;
    for (size_t I = 0; I < F.size(); ++I)
        Line += (I ? "\t" : "") + F[I];
    return Line;
}

// True for a cell whose formula stands elsewhere (an array formula, a data
// table): the unit writes its number, not its formula.
bool WrittenAsValue(const TTabulon& XLS, const TKey& Key)
{
    const auto& [S, Row, Col] = Key;
    if (S < 0 || S >= XLS.Sheets().Count())
        return false;
    TSheet& Sheet = const_cast<TSheet&>(XLS.Sheets()[static_cast<int>(S)]);
    const TCell* Cell = Sheet.Cells.Find(CellKey(static_cast<int>(Col), static_cast<int>(Row)));
    return Cell && Cell->IsFormula() && TSheet::FormulaElsewhere(*static_cast<const TFormulaCell*>(Cell));
}

// The cells the unit should rebuild, from the cell listing.
std::vector<TCellLine> ExpectedCells(const TTabulon& XLS, const std::vector<std::string>& Dump,
                                     std::vector<std::string>& Problems)
{
    std::vector<TCellLine> Cells;
    for (const std::string& Line : Dump) {
        std::vector<std::string> F = SplitTabs(Line);
        if (F.size() != 6) {
            Problems.push_back("unreadable cell listing line: " + Line);
            continue;
        }
        const std::string& Kind = F[3];
        if (Kind != "Error" && WrittenAsValue(XLS, KeyOf(F))) {
            // Cells of array formulas and data tables come back as their
            // values: numbers, texts, Booleans, an error as its marker text.
            const auto& [S, Row, Col] = KeyOf(F);
            const TCell* Cell = const_cast<TSheet&>(XLS.Sheets()[static_cast<int>(S)])
                                    .Cells.Find(CellKey(static_cast<int>(Col), static_cast<int>(Row)));
            std::string Result = Kind;
            if (Kind == "ArrayFormula") {
                switch (static_cast<const TArrayFormulaCell*>(Cell)->ResultKind()) {
                case TArrayFormulaCell::arNumber: Result = "NumberFormula"; break;
                case TArrayFormulaCell::arText:
                case TArrayFormulaCell::arEmptyText: Result = "StringFormula"; break;
                case TArrayFormulaCell::arBoolean: Result = "BooleanFormula"; break;
                case TArrayFormulaCell::arError: Result = "ErrorFormula"; break;
                }
            }
            if (Result == "NumberFormula") {
                const auto Number = NumberFromText(F[4]);
                if (!Number)
                    continue; // a number the unit cannot hold
                F[3] = "Float";
                F[4] = *Number;
            } else if (Result == "StringFormula") {
                F[3] = "String";
            } else if (Result == "BooleanFormula") {
                F[3] = "Boolean";
            } else {
                F[3] = "String";
                F[4] = "[FORMULA ERROR]";
            }
            F[5] = "";
            Cells.push_back({KeyOf(F), Join(F)});
            continue;
        }
        if (Kind == "Error" || Kind == "StringFormula" || Kind == "BooleanFormula" || Kind == "ArrayFormula")
            continue;
        if (Kind == "ErrorFormula") {
            F[3] = "String";
            F[4] = "[FORMULA ERROR]";
            F[5] = "";
        } else if (IsNumberKind(Kind)) {
            const auto Number = NumberFromText(F[4]);
            if (!Number) {
                Problems.push_back("cell listing has no number: " + Line);
                continue;
            }
            F[4] = *Number;
        }
        Cells.push_back({KeyOf(F), Join(F)});
    }
    return Cells;
}

std::vector<TCellLine> ReplayedCells(const std::vector<std::string>& Replay, std::vector<std::string>& Problems)
{
    std::vector<TCellLine> Cells;
    for (const std::string& Line : Replay) {
        if (Line.empty() || Line[0] < '0' || Line[0] > '9')
            continue;
        std::vector<std::string> F = SplitTabs(Line);
        if (F.size() != 6) {
            Problems.push_back("unreadable replay line: " + Line);
            continue;
        }
        if (IsNumberKind(F[3])) {
            const auto Number = NumberFromBits(F[4]);
            if (!Number) {
                Problems.push_back("replay line has no number: " + Line);
                continue;
            }
            F[4] = *Number;
        }
        Cells.push_back({KeyOf(F), Join(F)});
    }
    return Cells;
}

void CompareCells(const std::vector<TCellLine>& Want, const std::vector<TCellLine>& Got,
                  std::vector<std::string>& Problems)
{
    size_t W = 0, G = 0;
    while (W < Want.size() || G < Got.size()) {
        if (G == Got.size() || (W < Want.size() && Want[W].Key < Got[G].Key)) {
            Problems.push_back("missing:  " + Want[W++].Text);
        } else if (W == Want.size() || Got[G].Key < Want[W].Key) {
            Problems.push_back("extra:    " + Got[G++].Text);
        } else {
            if (Want[W].Text != Got[G].Text) {
                Problems.push_back("expected: " + Want[W].Text);
                Problems.push_back("replayed: " + Got[G].Text);
            }
            ++W;
            ++G;
        }
    }
}

std::string Escape(const std::string& Text)
{
    std::string Out;
    for (const char C : Text) {
        switch (C) {
        case '\t': Out += "\\t"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\\': Out += "\\\\"; break;
        default: Out += C;
        }
    }
    return Out;
}

// A value as the replay prints it: its identifier, or its number.
template <typename E>
std::string Text(E Value)
{
    const char* Name = EnumName(Value);
    return Name ? Name : std::to_string(static_cast<int>(Value));
}

template <typename E>
std::string SetText(uint32_t Bits)
{
    return "[" + SetNames<E>(Bits) + "]";
}

// A font as the unit rebuilds it: a colour without a name is not written.
std::string ExpectedFont(const TXFont& F, int Index)
{
    const TExcelColor Color = F.Color <= xcAutomatic ? F.Color : xcBlack;
    return "font\t" + std::to_string(Index) + "\tName=" + Escape(F.Name) + "\tCharset=" +
           std::to_string(F.Charset) + "\tColor=" + Text(Color) + "\tSize=" + std::to_string(F.Size) +
           "\tStyle=" + SetText<TXFontStyle>(F.Style) + "\tSubSuperScript=" + Text(F.SubSuperScript) +
           "\tUnderline=" + Text(F.Underline);
}

// The fonts of the rebuilt workbook: the model's, and at least the five every
// workbook starts with.
std::vector<std::string> ExpectedFonts(const TTabulon& XLS)
{
    std::vector<std::string> Lines;
    const TXFont Default;
    for (int I = 0; I < std::max(XLS.Fonts().Count(), 5); ++I)
        Lines.push_back(ExpectedFont(I < XLS.Fonts().Count() ? XLS.Fonts()[I] : Default, I));
    return Lines;
}

// A format as the unit rebuilds it, without a number format the component
// refuses (over 255 characters). Two values the unit does not write because
// they mean the same as what a new format holds: a border colour 0 of
// a border that is not drawn (a new format has 64), and, without a pattern
// colour, a background of 64 or above (a new format reads 64; its image
// holds 65 as the file's does).
std::string ExpectedFormat(const TCellFormat& F, int Index)
{
    auto BorderColor = [&F](TBorderSide Side) {
        const TExcelColor C = F.GetBorderColor(Side);
        return C == 0 && F.GetBorderStyle(Side) == cbsNone ? xcAutomatic : C;
    };
    TExcelColor Back = F.GetFillPatternBackColor();
    if (F.GetFillPatternForeColor() == xcAutomatic && Back >= xcAutomatic)
        Back = xcAutomatic;
    std::string Line = "format\t" + std::to_string(Index);
    Line += "\tProtection=" + SetText<TCellProtection>(F.GetProtection());
    Line += "\tHorizAlignment=" + Text(F.GetHorizAlignment());
    Line += "\tVertAlignment=" + Text(F.GetVertAlignment());
    Line += "\tIndent=" + std::to_string(F.GetIndent());
    Line += "\tRotation=" + std::to_string(F.GetRotation());
    Line += "\tFormatOptions=" + SetText<TFormatOption>(F.GetFormatOptions());
    Line += "\tFontIndex=" + std::to_string(F.FontIndex);
    Line += "\tFillPatternForeColor=" + Text(F.GetFillPatternForeColor());
    Line += "\tFillPatternBackColor=" + Text(Back);
    Line += "\tFillPatternPattern=" + std::to_string(F.GetFillPatternPattern());
    const std::string Mask = F.GetNumberFormat();
    Line += "\tNumberFormat=" + Escape(TExcelMask::FitsLength(Mask) ? Mask : std::string());
    const std::pair<TBorderSide, const char*> Sides[] = {
        {bdTop, "Top"}, {bdLeft, "Left"}, {bdRight, "Right"}, {bdBottom, "Bottom"}, {bdDiag, "Diag"}};
    for (const auto& [Side, Name] : Sides) {
        Line += std::string("\tBorder") + Name + "Color=" + Text(BorderColor(Side));
        Line += std::string("\tBorder") + Name + "Style=" + Text(F.GetBorderStyle(Side));
    }
    Line += "\tBorderDiagLines=" + Text(F.GetBorderDiagLines());
    return Line;
}

// Every format index a cell line names must exist in the rebuilt workbook.
void CheckCellFormats(const std::vector<std::string>& Replay, std::vector<std::string>& Problems)
{
    long Count = -1;
    for (const std::string& Line : Replay)
        if (Line.rfind("formatcount\t", 0) == 0)
            Count = std::stol(Line.substr(12));
    for (const std::string& Line : Replay) {
        if (Line.rfind("cellformat\t", 0) != 0)
            continue;
        const std::vector<std::string> F = SplitTabs(Line);
        if (F.size() != 5 || std::stol(F[4]) < 0 || std::stol(F[4]) >= Count)
            Problems.push_back("a cell names a format the unit does not create: " + Line);
    }
}

std::string BoolText(bool Value)
{
    return Value ? "True" : "False";
}

// Merged areas, column formats and row records of every sheet, in the order
// and form the replay prints them.
std::vector<std::string> ExpectedLayout(const TTabulon& XLS)
{
    std::vector<std::string> Lines;
    for (int S = 0; S < XLS.Sheets().Count(); ++S) {
        const TSheet& Sheet = XLS.Sheets()[S];
        const std::string Tag = "\t" + std::to_string(S) + "\t";
        for (int I = 0; I < Sheet.MergedCells.Count(); ++I) {
            const TMergedCell& A = Sheet.MergedCells[I];
            Lines.push_back("merged" + Tag + std::to_string(A.Row1) + "\t" + std::to_string(A.Col1) + "\t" +
                            std::to_string(A.Row2) + "\t" + std::to_string(A.Col2));
        }
        for (int I = 0; I < Sheet.ColumnFormats.Count(); ++I) {
            const TColumnFormat& C = Sheet.ColumnFormats[I];
            Lines.push_back("column" + Tag + "Col1=" + std::to_string(C.GetCol1()) + "\tCol2=" +
                            std::to_string(C.GetCol2()) + "\tCollapsedOutline=" + BoolText(C.CollapsedOutline) +
                            "\tFormatIndex=" + std::to_string(C.GetFormatIndex()) + "\tHidden=" +
                            BoolText(C.Hidden) + "\tOutlineLevel=" + std::to_string(C.GetOutlineLevel()) +
                            "\tWidth=" + std::to_string(C.GetWidth()));
        }
        for (const auto& R : Sheet.RowInfo) {
            std::string Line = "row" + Tag.substr(0, Tag.size() - 1);
            for (const uint16_t Word : R)
                Line += "\t" + std::to_string(Word);
            Lines.push_back(Line);
        }
    }
    return Lines;
}

bool IsLayoutLine(const std::string& Line)
{
    return Line.rfind("merged\t", 0) == 0 || Line.rfind("column\t", 0) == 0 || Line.rfind("row\t", 0) == 0;
}

void CompareLists(const std::vector<std::string>& Want, const std::vector<std::string>& Got,
                  std::vector<std::string>& Problems)
{
    for (size_t I = 0; I < std::max(Want.size(), Got.size()); ++I) {
        if (I < Want.size() && I < Got.size() && Want[I] == Got[I])
            continue;
        if (I < Want.size())
            Problems.push_back("expected: " + Want[I]);
        if (I < Got.size())
            Problems.push_back("replayed: " + Got[I]);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string CellDump;
    bool Fonts = false;
    for (int I = 3; I < argc; ++I) {
        if (std::strcmp(argv[I], "--cells") == 0 && I + 1 < argc)
            CellDump = argv[++I];
        else if (std::strcmp(argv[I], "--fonts") == 0)
            Fonts = true;
        else
            argc = 0;
    }
    if (argc < 3) {
        std::cerr << "usage: pascal_replay_check BOOK REPLAY_OUTPUT [--cells CELL_DUMP] [--fonts]\n";
        return 2;
    }
    std::vector<std::string> Problems;
    size_t CellCount = 0;
    size_t LayoutCount = 0;
    size_t FormatCount = 0;
    try {
        TTabulon XLS;
        XLS.LoadDesignTimeValues();
        XLS.Clear();
        XLS.ClearSheets();
        XLS.Filename = argv[1];
        XLS.Read();

        const std::vector<std::string> Replay = ReadLines(argv[2]);
        std::vector<std::string> WantSheets, GotSheets, GotFonts, GotFormats, GotLayout;
        for (int S = 0; S < XLS.Sheets().Count(); ++S)
            WantSheets.push_back("sheet\t" + std::to_string(S) + "\t" + Escape(XLS.Sheets()[S].GetName()));
        for (const std::string& Line : Replay) {
            if (Line.rfind("sheet\t", 0) == 0)
                GotSheets.push_back(Line);
            else if (Line.rfind("font\t", 0) == 0)
                GotFonts.push_back(Line);
            else if (Line.rfind("format\t", 0) == 0)
                GotFormats.push_back(Line);
            else if (IsLayoutLine(Line))
                GotLayout.push_back(Line);
            else if (Line.rfind("error\t", 0) == 0)
                Problems.push_back("the unit raised: " + Line.substr(6));
        }
        CompareLists(WantSheets, GotSheets, Problems);
        const std::vector<std::string> WantLayout = ExpectedLayout(XLS);
        LayoutCount = WantLayout.size();
        CompareLists(WantLayout, GotLayout, Problems);
        if (Fonts) {
            CompareLists(ExpectedFonts(XLS), GotFonts, Problems);
            std::vector<std::string> WantFormats;
            for (int I = 1; I < XLS.Formats().Count(); ++I)
                WantFormats.push_back(ExpectedFormat(XLS.Formats()[I], I));
            FormatCount = static_cast<size_t>(std::max(XLS.Fonts().Count(), 5)) + WantFormats.size();
            CompareLists(WantFormats, GotFormats, Problems);
            CheckCellFormats(Replay, Problems);
        }

        if (!CellDump.empty()) {
            const std::vector<TCellLine> Want = ExpectedCells(XLS, ReadLines(CellDump), Problems);
            const std::vector<TCellLine> Got = ReplayedCells(Replay, Problems);
            CellCount = Want.size();
            CompareCells(Want, Got, Problems);
        }
    } catch (const std::exception& E) {
        std::cout << argv[1] << ": " << E.what() << "\n";
        return 2;
    }
    if (Problems.empty()) {
        std::cout << argv[1] << ": same (" << FormatCount << " fonts and formats, " << LayoutCount
                  << " layout items, " << CellCount << " cells)\n";
        return 0;
    }
    std::cout << argv[1] << ": " << Problems.size() << " differences\n";
    const size_t Shown = std::min<size_t>(Problems.size(), 20);
    for (size_t I = 0; I < Shown; ++I)
        std::cout << "  " << Problems[I] << "\n";
    if (Shown < Problems.size())
        std::cout << "  ...\n";
    return 1;
}
