#pragma once
// The sheets of a workbook: each owns its cells and sheet-level collections;
// the collection owns the shared string table that text cells of all sheets
// refer to.

#include "CellFormats.h"
#include "CellStorage.h"
#include "Note.h"
#include "Picture.h"
#include "TabulonRecs.h"
#include "Validate.h"
#include "XLSChart.h"
#include "SST.h"
#include "StableVector.h"

#include <array>
#include <functional>
#include <map>
#include <span>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TTabulon;
class TSheets;
class TMergedCells;

// A merged area: its first and last column and row, both ends included, as
// the MERGEDCELLS record gives them.
class TMergedCell {
public:
    TMergedCell(const TMergedCells& Collection, int ID) : FCollection(&Collection), FID(ID) {}

    int Col1 = 0;
    int Row1 = 0;
    int Col2 = 0;
    int Row2 = 0;

    // False when an end lies before its start, or when the area overlaps
    // another area of its collection. Nothing in the program needs it; it
    // answers whether the areas as read could be merged again as they are.
    bool Valid() const;
    // Copies the four ends.
    void Assign(const TMergedCell& Source);
    // "MergedCell " and the item's collection ID.
    std::string GetDisplayName() const;
    int ID() const { return FID; }

private:
    const TMergedCells* FCollection;
    int FID;
};

// The merged areas of a sheet, in the order they were added (for a read
// workbook: the order of the MERGEDCELLS records and of the areas in them).
class TMergedCells {
public:
    TMergedCells() = default;
    TMergedCells(const TMergedCells&) = delete;
    TMergedCells& operator=(const TMergedCells&) = delete;

    // A new area with all four ends 0.
    TMergedCell& Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    TMergedCell& operator[](int Index);
    const TMergedCell& operator[](int Index) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TMergedCell>> FItems;
    int FNextID = 0;
};

// A manual page break above Row, from column Col1 to Col2.
struct THorizPagebreak {
    int Row = 0;
    int Col1 = 0;
    int Col2 = 255;
};

// A manual page break left of Col, from row Row1 to Row2.
struct TVertPagebreak {
    int Col = 0;
    int Row1 = 0;
    int Row2 = 65535;
};

// A list of page breaks; Add appends a break with the defaults above.
template <typename TBreak> class TPagebreaks {
public:
    TBreak& Add() { return FItems.emplace_back(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    TBreak& operator[](int Index) { return FItems.at(CheckIndex(Index)); }
    const TBreak& operator[](int Index) const { return FItems.at(CheckIndex(Index)); }
    void Clear() { FItems.clear(); }

private:
    size_t CheckIndex(int Index) const;
    std::vector<TBreak> FItems;
};
using THorizPagebreaks = TPagebreaks<THorizPagebreak>;
using TVertPagebreaks = TPagebreaks<TVertPagebreak>;

enum TPrintSetupOption : uint8_t {
    psoLeftToRight, psoPortrait, psoNoColor, psoDraftQuality, psoNotes, psoRowColHeading, psoGridlines,
    psoHorizCenter, psoVertCenter
};
inline constexpr int PrintSetupOptionCount = 9;
extern const char* const PrintSetupOptionNames[PrintSetupOptionCount];
template <>
struct TEnumNames<TPrintSetupOption> {
    static constexpr std::span<const char* const> Names{PrintSetupOptionNames};
};

// Paper sizes by their number in the SETUP record (0 = none given).
enum TPaperSize : uint8_t {
    psNone, psLetter, psLetterSmall, psTabloid, psLedger, psLegal, psStatement, psExecutive, psA3, psA4,
    psA4Small, psA5, psB4, psB5, psFolio, psQuarto, ps10X14, ps11X17, psNote, psEnv9, psEnv10, psEnv11, psEnv12,
    psEnv14, psCSheet, psDSheet, psESheet, psEnvDL, psEnvC5, psEnvC3, psEnvC4, psEnvC6, psEnvC65, psEnvB4,
    psEnvB5, psEnvB6, psEnvItaly, psEnvMonarch, psEnvPersonal, psFanfoldUS, psFanfoldStdGerman,
    psFanfoldLglGerman, psISO_B4, psJapanesePostcard, ps9X11, ps10X11, ps15X11, psEnvInvite, psReserved48,
    psReserved49, psLetterExtra, psLegalExtra, psTabloidExtra, psA4Extra, psLetterTransverse, psA4Transverse,
    psLetterExtraTransverse, psAPlus, psBPlus, psLetterPlus, psA4Plus, psA5Transverse, psB5Transverse,
    psA3Extra, psA5Extra, psB5Extra, psA2, psA3Transverse, psA3ExtraTransverse
};
inline constexpr int PaperSizeCount = 69;
extern const char* const PaperSizeNames[PaperSizeCount];
template <>
struct TEnumNames<TPaperSize> {
    static constexpr std::span<const char* const> Names{PaperSizeNames};
};

// The page setup of a sheet, with its manual page breaks.
class TPrintSettings {
public:
    TPrintSettings() = default;
    TPrintSettings(const TPrintSettings&) = delete;
    TPrintSettings& operator=(const TPrintSettings&) = delete;

    uint16_t ScalingFactor = 100;
    uint16_t StartingPage = 1;
    uint32_t Options = SetOf(psoPortrait); // set of TPrintSetupOption
    double HeaderMargin = 0;
    double FooterMargin = 0;
    uint16_t Copies = 1;
    // -1: no margin set.
    double MarginLeft = -1;
    double MarginRight = -1;
    double MarginTop = -1;
    double MarginBottom = -1;
    // A paper size number without a name is kept as it is (the enumeration
    // covers 0 to 68; the dump writes other values as numbers).
    uint8_t PaperSize = psA4;
    int32_t Resolution = 600;
    THorizPagebreaks HorizPagebreaks;
    TVertPagebreaks VertPagebreaks;

    static constexpr size_t MaxHeaderLength = 255; // characters
    const std::string& GetHeader() const { return FHeader; }
    const std::string& GetFooter() const { return FFooter; }
    // UTF-8 text of at most 255 characters; a longer one raises "Header is
    // limited to max 255 characthers" (or "Footer ...") and the old text stays.
    void SetHeader(const std::string& Value);
    void SetFooter(const std::string& Value);

    // The rows and columns printed on every page, as text "first:last"
    // ("-1:-1" when none). Setting parses such a text: two integers of -1 or
    // more, the first not above the last; a negative one makes both -1.
    // Anything else raises "Invalid value" and nothing changes.
    std::string GetRowsOnEachPage() const;
    std::string GetColsOnEachPage() const;
    // On success the workbook's print-titles name of the sheet follows the
    // four values (TitlesChanged).
    void SetRowsOnEachPage(const std::string& Value);
    void SetColsOnEachPage(const std::string& Value);
    // Told the first and last column and row after either is set; the sheet
    // passes them to the workbook's name tables.
    std::function<void(int ColFirst, int ColLast, int RowFirst, int RowLast)> TitlesChanged;
    int FirstRowOnEachPage() const { return FRows[0]; }
    int LastRowOnEachPage() const { return FRows[1]; }
    int FirstColOnEachPage() const { return FCols[0]; }
    int LastColOnEachPage() const { return FCols[1]; }

    // Scaling, first page, options, header and footer margins, copies and the
    // four margins back to their first values; both page-break lists
    // emptied. Header, footer, paper size, resolution and the rows and
    // columns on each page stay.
    void ResetDefaults();

private:
    std::string FHeader;
    std::string FFooter;
    int FRows[2] = {-1, -1};
    int FCols[2] = {-1, -1};
};

enum TSheetOption : uint8_t {
    soGridlines, soRowColHeadings, soProtected, soR1C1Mode, soIteration, soShowFormulas, soFrozenPanes, soShowZeros
};
enum TWorkspaceOption : uint8_t {
    woShowAutoBreaks, woApplyStyles, woRowSumsBelow, woColSumsRight, woFitToPage, woOutlineSymbols
};
inline constexpr int SheetOptionCount = 8;
extern const char* const SheetOptionNames[SheetOptionCount];
inline constexpr int WorkspaceOptionCount = 6;
extern const char* const WorkspaceOptionNames[WorkspaceOptionCount];
template <>
struct TEnumNames<TSheetOption> {
    static constexpr std::span<const char* const> Names{SheetOptionNames};
};
template <>
struct TEnumNames<TWorkspaceOption> {
    static constexpr std::span<const char* const> Names{WorkspaceOptionNames};
};

// The visible name of a sheet name's stored form (flag character first).
std::string StoredNameText(std::string_view Stored);

// A data table (TABLE record): its cells, its option flags (0x04: the input
// cell is a row input; 0x08: two input cells) and its input cells.
struct TDataTable {
    uint16_t FirstRow = 0, LastRow = 0;
    uint8_t FirstCol = 0, LastCol = 0;
    uint16_t Flags = 0;
    uint16_t RowInputRow = 0, RowInputCol = 0;
    uint16_t ColInputRow = 0, ColInputCol = 0;
};

// A hyperlink of a sheet: its text (the description, a tab and the address)
// and the key (CellKey) of its first cell.
struct THyperlink {
    std::string Text;
    int32_t Key = 0;
};

class TSheet {
public:
    TSheet(TSheets& Collection, int ID);
    ~TSheet();
    TSheet(const TSheet&) = delete;
    TSheet& operator=(const TSheet&) = delete;

    // The visible name, UTF-8. A stored form with the flag 1 holds UTF-16LE
    // and is decoded; one with the flag 0 holds 8-bit text, kept when it is
    // valid UTF-8 and otherwise read as Latin-1 (BIFF8 compressed names).
    std::string GetName() const;
    // A Value starting with character 0 or 1 is taken as a stored form (flag
    // character first, as the reader passes BIFF8 names); any other non-empty
    // value gets the flag 0 in front.
    void SetName(const std::string& Value);
    const std::string& StoredName() const { return FName; }
    std::string GetDisplayName() const { return GetName(); }

    // Empties the cells and every sheet-level collection and resets the used
    // range and the print settings; the name and the plain settings stay.
    void ClearSheet();

    // Cell setters: Col and Row are 0-based, FormatIndex the XF index. A cell
    // already at the place is replaced (see TCellStorage::Insert). Rows
    // outside 0..65535 are refused with an Exception before anything changes.
    void WriteBlank(int Col, int Row, int FormatIndex);
    void WriteBoolean(int Col, int Row, int FormatIndex, bool Value);
    // Value: a TCellError ordinal (BIFF codes go through ErrorCodeToCellError).
    void WriteError(int Col, int Row, int FormatIndex, TCellError Value);
    void WriteNumber(int Col, int Row, int FormatIndex, double Value);
    // 8-bit text as in the file (see TSST2::SetCodepage).
    void WriteString(int Col, int Row, int FormatIndex, std::string_view Value);
    void WriteWideString(int Col, int Row, int FormatIndex, std::u16string_view Value);
    // Raises "SST index out of range (%d:%d)" for an index naming no entry;
    // no cell is stored then.
    void WriteSSTString(int Col, int Row, int FormatIndex, int SSTIndex);
    // Formula cells: Tokens holds Size token bytes, followed by ExtraSize
    // bytes that the record keeps after them (the values of array
    // constants), which are stored with the tokens.
    void WriteNumFormulaTokens(int Col, int Row, int FormatIndex, const uint8_t* Tokens, int Size, double Value,
                               int ExtraSize = 0);
    // Value: the cached result as UTF-8.
    void WriteStrFormulaTokens(int Col, int Row, int FormatIndex, const uint8_t* Tokens, int Size,
                               std::string Value, int ExtraSize = 0);
    void WriteBoolFormulaTokens(int Col, int Row, int FormatIndex, const uint8_t* Tokens, int Size, bool Value,
                                int ExtraSize = 0);
    // ErrorCode: the file's error byte.
    void WriteErrFormulaTokens(int Col, int Row, int FormatIndex, const uint8_t* Tokens, int Size, int ErrorCode,
                               int ExtraSize = 0);
    // Value: the FORMULA record's 8 result bytes; Text: a text result.
    void WriteArrayFormulaTokens(int Col, int Row, int FormatIndex, const uint8_t* Tokens, int Size, double Value,
                                 const uint8_t* ArrayData, int ArraySize, const std::string& Text = {});

    // A formula cell of kind 8 to 11 (ctNumberFormula .. ctErrorFormula);
    // raises "Invalid Formula cell type" for any other kind.
    TCellPtr<TFormulaCell> CreateFormulaCell(int CellType, const uint8_t* Tokens, int Size, int32_t RowCol,
                                             int FormatIndex, int ExtraSize = 0);

    // Row records: row, first column, last column + 1, height in twips,
    // option flags and format word, as in the ROW record.
    void AddROW(uint16_t Row, uint16_t Col1, uint16_t Col2, uint16_t Height, uint16_t Options,
                uint16_t FormatIndex);
    int RowInfoCount() const { return static_cast<int>(RowInfo.size()); }
    // A ROW record body: the six words with two zero words before the flags.
    std::array<uint8_t, 16> GetRowInfo(int Index) const;

    // The cell's text for people: number text, shared string, StrTRUE/StrFALSE,
    // error text; formula cells show their formula when the workbook's
    // ShowFormulas is set and their cached result otherwise; array formula
    // cells, blank and missing cells give an empty text.
    std::string GetCellText(int Col, int Row);
    // Raises "Cell is missing/is of wrong type" unless a formula cell is there.
    std::string GetFormulaText(int Col, int Row);
    // As GetCellText and GetFormulaText, for a cell of this sheet already at
    // hand (the walks over all cells need no second lookup).
    std::string CellText(const TCell& Cell);
    std::string FormulaText(const TFormulaCell& Cell) const { return DecodeCellFormula(Cell); }

    TSheets& Collection() { return FCollection; }
    int ID() const { return FID; }

    TCellStorage Cells;
    TPrintSettings PrintSettings;
    uint16_t DefaultColWidth = 8;
    uint16_t DefaultRowHeight = 0;
    TMergedCells MergedCells;
    uint32_t Options = SetOf(soGridlines, soRowColHeadings, soShowZeros); // set of TSheetOption
    uint32_t WorkspaceOptions = SetOf(woShowAutoBreaks, woRowSumsBelow, woColSumsRight, woOutlineSymbols);
    uint16_t CalcCount = 100;
    bool RecalcFormulas = true;
    double Delta = 0.001;
    uint16_t Zoom = 100;
    uint16_t ZoomPreview = 100;
    int16_t UsedFirstCol = -1;
    int16_t UsedLastCol = 0;
    int16_t UsedFirstRow = -1;
    int16_t UsedLastRow = 0;
    std::vector<THyperlink> Hyperlinks;
    TSheetPictures SheetPictures{*this};
    TNotes Notes;
    TColumnFormats ColumnFormats;
    TXLSCharts Charts{*this};
    uint16_t FixedRows = 0;
    uint8_t FixedCols = 0;
    TDataValidations Validations{*this};
    std::vector<std::array<uint16_t, 6>> RowInfo;
    int32_t GridSet = 1;
    int32_t RowGutter = 0;
    int32_t ColGutter = 0;
    int32_t RowOutlineLevels = 0;
    int32_t ColOutlineLevels = 0;
    // Charts embedded in this sheet, as read from the file.
    TXLSInFileCharts InFileCharts;
    // The sheet's data tables, by the key (CellKey) of their first cell.
    std::map<int32_t, TDataTable> DataTables;

    // The formula of an array formula cell (the ARRAY record's tokens) and
    // the cell it stands in, for any cell of the array; false for other
    // cells.
    bool ArrayFormulaOf(const TFormulaCell& Cell, std::string& Text, int& AnchorCol, int& AnchorRow) const;
    // Tokens decoded as a formula of this sheet at (Col, Row): the workbook's
    // version, name lookup and code page.
    std::string DecodeTokens(std::span<const uint8_t> Tokens, std::span<const uint8_t> Extra, int Col, int Row) const;
    // The data table a cell's formula (tTbl) belongs to, or nullptr.
    const TDataTable* DataTableOf(const TFormulaCell& Cell) const;
    // True for a cell whose formula is not its own: a cell of an array
    // formula or of a data table (and a cell that still points to a shared
    // formula the file did not hold). Such a formula cannot be written into
    // the cell alone.
    static bool FormulaElsewhere(const TFormulaCell& Cell);

private:
    TSST2& SST();
    // The cell's formula as text: an array formula's for every cell of the
    // array, a data table's for every cell of the table.
    std::string DecodeCellFormula(const TFormulaCell& Cell) const;

    std::string ValueText(const TCell& Cell);

    TSheets& FCollection;
    int FID;
    std::string FName;
};

class TSheets {
public:
    explicit TSheets(TTabulon* Owner);
    ~TSheets();
    TSheets(const TSheets&) = delete;
    TSheets& operator=(const TSheets&) = delete;

    TSheet& Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    TSheet& operator[](int Index)
    {
        if (Index < 0 || Index >= Count())
            ThrowIndex(Index);
        return *FItems[static_cast<size_t>(Index)];
    }
    const TSheet& operator[](int Index) const { return const_cast<TSheets&>(*this)[Index]; }
    // Empties the shared strings and every sheet, removes them all and adds
    // one new sheet, named from the collection's next ID (which keeps growing).
    void ClearAll();
    void SetMaxBufSize(int Size) { FSST.SetMaxBufSize(Size); }
    int MaxBufSize() const { return FSST.MaxBufSize(); }
    // The code page of 8-bit shared strings.
    void SetCodepage(int Codepage) { FSST.SetCodepage(Codepage); }

    TSST2& SST() { return FSST; }
    const TSST2& SST() const { return FSST; }
    TTabulon* GetOwner() const { return FOwner; }

private:
    [[noreturn]] static void ThrowIndex(int Index);

    TTabulon* FOwner;
    TSST2 FSST;
    // Sheets never move, so that another thread may use the sheets read so
    // far while the reader adds more.
    TStableVector<std::unique_ptr<TSheet>, 8> FItems;
    int FNextID = 0;
};
