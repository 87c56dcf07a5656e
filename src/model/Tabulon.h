#pragma once
// TTabulon: the workbook component. It owns the whole in-memory model of one
// workbook; the reader fills it and the unit generator walks it.

#include "CellFormats.h"
#include "Picture.h"
#include "SheetData.h"
#include "TabulonRecs.h"
#include "TextPolicy.h"
#include "XLSChart.h"
#include "XLSFonts.h"
#include "StorageCopy.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Window data of the workbook (WINDOW1).
class TWorkbookData {
public:
    uint16_t Left = 100;
    uint16_t Top = 100;
    uint16_t Width = 10000;
    uint16_t Height = 7000;
    uint16_t SelectedTab = 0;
    uint32_t Options = SetOf(woHScroll, woVScroll, woTabs); // set of TWorkbookOption
};

// Calculation and view options of the workbook.
class TOptionsDialog {
public:
    bool SaveExtLinkVal = false;
    uint16_t CalcCount = 0;
    TCalcMode CalcMode = cmAutomatic;
    double Delta = 0;
    TShowObjects ShowObjects = soShowAll;
    bool Iteration = false;
    bool PrecisionAsDisplayed = false;
    bool R1C1Mode = false;
    bool RecalcBeforeSave = false;
    bool Uncalced = false;

    const std::string& GetUserName() const { return FUserName; }
    // Keeps the first 255 characters.
    void SetUserName(const std::string& Value);

private:
    std::string FUserName;
};

using TExtraObjects = std::vector<TStorageCopy>;

class TNameDefs;
class TAreaNames;
class TEncodeFormula;

using TPalette = std::array<uint32_t, ExcelColorCount>;
extern const TPalette DefaultPalette;

// Follows a read from the reading thread, so that another thread can work
// on the sheets already read while the rest is read.
class TReadObserver {
public:
    virtual ~TReadObserver() = default;
    // Sheet Index and every sheet before it are read: no later record
    // changes them. Returns whether BeforeSharedChange is wanted from now on.
    virtual bool SheetRead(int Index) = 0;
    // The next record may change more than the sheet being read (the
    // string table, fonts, formats, names, ...): what reads the workbook
    // beside the reader must stop before this returns. Told once at most.
    virtual void BeforeSharedChange() = 0;
};

class TTabulon {
public:
    TTabulon();
    ~TTabulon();
    TTabulon(const TTabulon&) = delete;
    TTabulon& operator=(const TTabulon&) = delete;

    // Reads the file named by Filename into the model.
    void Read();
    // Reads a file's bytes already in memory, as Read reads the named file.
    void ReadBytes(std::vector<uint8_t> Bytes);
    // Reads a workbook stream taken out of its compound document as Version.
    void ReadWorkbookStream(std::vector<uint8_t> Bytes, TExcelVersion Version);
    void Clear();
    void ClearSheets();

    TExcelVersion GetVersion() const { return FVersion; }
    void SetVersion(TExcelVersion Value);
    int MaxRecordSize() const { return FMaxRecordSize; }

    uint16_t GetCodepage() const { return FCodepage; }
    void SetCodepage(uint16_t Value);
    // When not 0, 8-bit text of every file version is decoded with this code
    // page instead of the one the file names.
    uint16_t GetCodepageOverride() const { return FCodepageOverride; }
    void SetCodepageOverride(uint16_t Value);
    // How 8-bit text of the workbook is decoded; follows the version, the
    // code page and the override.
    const TTextPolicy& TextPolicy() const { return FTextPolicy; }

    char GetFuncArgSeparator() const { return FFuncArgSeparator; }
    void SetFuncArgSeparator(char Value);

    TXFont& GetFont();
    void SetFont(const TXFont& Value);

    std::string GetComponentVersion() const { return "1.15.02"; }
    void SetComponentVersion(const std::string&) {}

    // Index of the first sheet whose name equals Name ignoring ASCII case, or -1.
    int FindSheet(const std::string& Name) const;

    // The formula decoder's name lookup: sheet names, 3-D prefixes and names
    // (TFormulaNameLookup), for formulas of the workbook globals (defined
    // names, and every formula of a BIFF8 workbook).
    void GetNameText(uint8_t Kind, int Index, int NameIndex, std::string& Text) const;
    // The same for a formula of sheet Sheet: BIFF2 to BIFF5 formulas count
    // EXTERNSHEET indexes in their sheet's own list.
    void GetSheetNameText(int Sheet, uint8_t Kind, int Index, int NameIndex, std::string& Text) const;
    // The same for tokens laid out for TokenVersion, which may differ from
    // the workbook's (definitions set through the encoder are BIFF8).
    void GetTokenNameText(TExcelVersion TokenVersion, int Sheet, uint8_t Kind, int Index, int NameIndex,
                          std::string& Text) const;

    // The encoder's lookups (TNameDefs and AreaNames); each sets -1 for
    // nothing found. FindSheetRefIndex and AddExternNameRef add REF entries
    // and SUPBOOKs as needed.
    void FindNameIndex(const std::string& Name, int& Index) const;
    void FindNameOrExternIndex(const std::string& Name, int& Index) const;
    void FindSheetRefIndex(const std::string& Text, int& Index);
    void AddExternNameRef(const std::string& BookName, const std::string& Name, int& NameIndex, int& SheetIndex);
    // An add-in function's name among the external names of the add-in
    // SUPBOOKs: its 1-based name index and a REF index for that SUPBOOK.
    void FindExternFunction(const std::string& Name, int& NameIndex, int& RefIndex);
    // A name given with its sheet ('My Sheet'!Total: a name of that sheet)
    // or with another workbook's path ('C:\dir\BOOK.XLS'!Total: one of the
    // external names of that workbook's SUPBOOK): its 1-based name index and
    // a REF index for its SUPBOOK.
    void FindQualifiedName(const std::string& SheetText, const std::string& Name, int& NameIndex, int& RefIndex);

    // Defined names, SUPBOOKs, external names and REF entries.
    TNameDefs& NameDefs() { return *FNameDefs; }
    const TNameDefs& NameDefs() const { return *FNameDefs; }
    // The editable defined names: one per NAME record read, plus any added.
    TAreaNames& AreaNames() { return *FAreaNames; }
    const TAreaNames& AreaNames() const { return *FAreaNames; }
    // The encoder of formula-valued properties (names, chart series); it
    // writes BIFF8 tokens, as their getters read them.
    TEncodeFormula& Encoder() { return *FEncoder; }

    // Applies the values the window's instance is designed with.
    void LoadDesignTimeValues();

    TXFonts& Fonts() { return *FFonts; }
    const TXFonts& Fonts() const { return *FFonts; }
    TCellFormats& Formats() { return *FFormats; }
    const TCellFormats& Formats() const { return *FFormats; }
    TSheets& Sheets() { return *FSheets; }
    const TSheets& Sheets() const { return *FSheets; }

    // The workbook's pictures. Declared before the sheets, whose pictures
    // link to them, so that it outlives them.
    TXLSPictures Pictures;
    TWorkbookData Workbook;
    TOptionsDialog OptionsDialog;
    std::string UserName;
    bool BookProtected = false;
    bool Backup = false;
    bool RefreshAll = false;
    bool WriteUnicodeStrings = false;
    std::string StrTRUE = "TRUE";
    std::string StrFALSE = "FALSE";
    bool ShowFormulas = false;
    uint32_t PictureOptions = SetOf(poDeleteTempFiles);
    std::string Filename;
    // The password that opens an encrypted workbook (UTF-8). The default
    // password of read-only protection is tried first, so workbooks that are
    // only protected against changes need none.
    std::string Password;
    // Set by a read that ended because the workbook is encrypted and neither
    // the default password nor Password opens it.
    bool PasswordRequired = false;
    bool IsMac = false;
    bool PreserveMacros = false;
    bool ReadOnly = false;
    // Called by the reader with the progress of a read.
    std::function<void(int)> OnProgress;
    // Told of each sheet as it is read, when set.
    TReadObserver* ReadObserver = nullptr;
    std::function<void()> OnFunction;

    // Set by workbook-globals records; nothing else reads them.
    bool Date1904 = false;
    bool SaveRecalc = false;
    bool Prot4Rev = false;
    int32_t CountryDefault = 0;
    int32_t CountrySystem = 0;

    TPalette Palette = DefaultPalette;
    // Built-in style entries: the first four bytes of each built-in STYLE record.
    std::vector<std::array<uint8_t, 4>> Styles;
    // Chart sheets, as read from the file.
    TXLSInFileCharts InFileCharts;
    // Copies of the compound document's sub-storages (macros and the like),
    // taken when PreserveMacros is set; nothing in the program reads them.
    TExtraObjects ExtraObjects;

private:
    void PrepareRead();
    void RemoveTempFilesOnFailure(const std::function<void()>& ReadAction);
    void UpdateTextPolicy();

    TExcelVersion FVersion = xvExcel97;
    int FMaxRecordSize = 8224;
    uint16_t FCodepage = 1200;
    uint16_t FCodepageOverride = 0;
    TTextPolicy FTextPolicy;
    char FFuncArgSeparator = ',';
    std::unique_ptr<TXFonts> FFonts;
    std::unique_ptr<TCellFormats> FFormats;
    std::unique_ptr<TSheets> FSheets;
    std::unique_ptr<TEncodeFormula> FEncoder;
    std::unique_ptr<TNameDefs> FNameDefs;
    std::unique_ptr<TAreaNames> FAreaNames;
};
