// The layout collections of a sheet: merged areas, page setup, page breaks,
// and the name tables of the sheet's option sets.
#include "SheetData.h"

#include "Exception.h"
#include "XLSUtils.h"

#include <charconv>
#include <climits>

const char* const SheetOptionNames[SheetOptionCount] = {
    "soGridlines", "soRowColHeadings", "soProtected", "soR1C1Mode",
    "soIteration", "soShowFormulas",   "soFrozenPanes", "soShowZeros",
};

const char* const WorkspaceOptionNames[WorkspaceOptionCount] = {
    "woShowAutoBreaks", "woApplyStyles", "woRowSumsBelow", "woColSumsRight", "woFitToPage", "woOutlineSymbols",
};

const char* const PrintSetupOptionNames[PrintSetupOptionCount] = {
    "psoLeftToRight", "psoPortrait",  "psoNoColor",     "psoDraftQuality", "psoNotes",
    "psoRowColHeading", "psoGridlines", "psoHorizCenter", "psoVertCenter",
};

const char* const PaperSizeNames[PaperSizeCount] = {
    "psNone", "psLetter", "psLetterSmall", "psTabloid", "psLedger", "psLegal", "psStatement", "psExecutive",
    "psA3", "psA4", "psA4Small", "psA5", "psB4", "psB5", "psFolio", "psQuarto", "ps10X14", "ps11X17", "psNote",
    "psEnv9", "psEnv10", "psEnv11", "psEnv12", "psEnv14", "psCSheet", "psDSheet", "psESheet", "psEnvDL",
    "psEnvC5", "psEnvC3", "psEnvC4", "psEnvC6", "psEnvC65", "psEnvB4", "psEnvB5", "psEnvB6", "psEnvItaly",
    "psEnvMonarch", "psEnvPersonal", "psFanfoldUS", "psFanfoldStdGerman", "psFanfoldLglGerman", "psISO_B4",
    "psJapanesePostcard", "ps9X11", "ps10X11", "ps15X11", "psEnvInvite", "psReserved48", "psReserved49",
    "psLetterExtra", "psLegalExtra", "psTabloidExtra", "psA4Extra", "psLetterTransverse", "psA4Transverse",
    "psLetterExtraTransverse", "psAPlus", "psBPlus", "psLetterPlus", "psA4Plus", "psA5Transverse",
    "psB5Transverse", "psA3Extra", "psA5Extra", "psB5Extra", "psA2", "psA3Transverse", "psA3ExtraTransverse",
};
static_assert(psA3ExtraTransverse + 1 == PaperSizeCount);

namespace {

[[noreturn]] void ThrowIndex(int Index)
{
    throw Exception(StrFmt("List index out of bounds (%d)", Index));
}

// Characters of UTF-8 text: every byte that does not continue a sequence.
size_t CharCount(std::string_view Text)
{
    size_t Count = 0;
    for (const char C : Text)
        Count += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
    return Count;
}

// A decimal integer with an optional sign and nothing else around it; -2
// (below every value the range texts accept) when the text is not one.
int RangeValue(std::string_view Text)
{
    if (!Text.empty() && Text[0] == '+')
        Text.remove_prefix(1);
    int Value = 0;
    const char* End = Text.data() + Text.size();
    const auto Res = std::from_chars(Text.data(), End, Value);
    if (Text.empty() || Res.ec != std::errc() || Res.ptr != End)
        return -2;
    return Value;
}

// "first:last" into Range; false (and Range unchanged) unless the text holds
// two values of -1 or more with the first not above the last.
bool ParseRange(const std::string& Text, int (&Range)[2])
{
    const int P = CharPos(':', Text);
    if (P < 1)
        return false;
    const std::string_view View(Text);
    int A = RangeValue(View.substr(0, static_cast<size_t>(P - 1)));
    int B = RangeValue(View.substr(static_cast<size_t>(P)));
    if (A < -1 || B < -1 || B < A)
        return false;
    if (A < 0 || B < 0)
        A = B = -1;
    Range[0] = A;
    Range[1] = B;
    return true;
}

std::string RangeText(const int (&Range)[2])
{
    return std::to_string(Range[0]) + ":" + std::to_string(Range[1]);
}

} // namespace

// Two areas overlap when they share a cell; ends are included.
bool TMergedCell::Valid() const
{
    if (Col2 < Col1 || Row2 < Row1)
        return false;
    for (int I = 0; I < FCollection->Count(); ++I) {
        const TMergedCell& Other = (*FCollection)[I];
        if (&Other == this)
            continue;
        if (Col1 <= Other.Col2 && Other.Col1 <= Col2 && Row1 <= Other.Row2 && Other.Row1 <= Row2)
            return false;
    }
    return true;
}

void TMergedCell::Assign(const TMergedCell& Source)
{
    Col1 = Source.Col1;
    Row1 = Source.Row1;
    Col2 = Source.Col2;
    Row2 = Source.Row2;
}

std::string TMergedCell::GetDisplayName() const
{
    return "MergedCell " + std::to_string(FID);
}

TMergedCell& TMergedCells::Add()
{
    FItems.push_back(std::make_unique<TMergedCell>(*this, FNextID++));
    return *FItems.back();
}

TMergedCell& TMergedCells::operator[](int Index)
{
    if (Index < 0 || Index >= Count())
        ThrowIndex(Index);
    return *FItems[static_cast<size_t>(Index)];
}

const TMergedCell& TMergedCells::operator[](int Index) const
{
    return const_cast<TMergedCells&>(*this)[Index];
}

template <typename TBreak> size_t TPagebreaks<TBreak>::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        ThrowIndex(Index);
    return static_cast<size_t>(Index);
}
template class TPagebreaks<THorizPagebreak>;
template class TPagebreaks<TVertPagebreak>;

void TPrintSettings::SetHeader(const std::string& Value)
{
    if (CharCount(Value) > MaxHeaderLength)
        throw Exception("Header is limited to max 255 characthers");
    FHeader = Value;
}

void TPrintSettings::SetFooter(const std::string& Value)
{
    if (CharCount(Value) > MaxHeaderLength)
        throw Exception("Footer is limited to max 255 characthers");
    FFooter = Value;
}

std::string TPrintSettings::GetRowsOnEachPage() const
{
    return RangeText(FRows);
}

std::string TPrintSettings::GetColsOnEachPage() const
{
    return RangeText(FCols);
}

void TPrintSettings::SetRowsOnEachPage(const std::string& Value)
{
    if (!ParseRange(Value, FRows))
        throw Exception("Invalid value");
    if (TitlesChanged)
        TitlesChanged(FCols[0], FCols[1], FRows[0], FRows[1]);
}

void TPrintSettings::SetColsOnEachPage(const std::string& Value)
{
    if (!ParseRange(Value, FCols))
        throw Exception("Invalid value");
    if (TitlesChanged)
        TitlesChanged(FCols[0], FCols[1], FRows[0], FRows[1]);
}

void TPrintSettings::ResetDefaults()
{
    ScalingFactor = 100;
    StartingPage = 1;
    Options = SetOf(psoPortrait);
    HeaderMargin = 0;
    FooterMargin = 0;
    Copies = 1;
    MarginLeft = MarginRight = MarginTop = MarginBottom = -1;
    HorizPagebreaks.Clear();
    VertPagebreaks.Clear();
}
