#pragma once
// The BIFF record identifiers this program knows, listed once, with no
// parsing code. The list feeds the identifier enum and the record names used
// in messages and dumps. Which records are read, and by which handler, is
// said by the dispatch rows of the handlers' files (RecordHandlers.h).
//
// X(Enumerator, Id, Name)
// Any identifier with 0x09 in its low byte is a BOF (BIFF2 to BIFF8 all use
// that).

#include <cstdint>

#define TABULON_BIFF_RECORDS(X)                                                                                       \
    /* Substreams and the workbook's sheet list. */                                                                   \
    X(brBOF2, 0x0009, "BOF")                                                                                   \
    X(brBOF3, 0x0209, "BOF")                                                                                   \
    X(brBOF4, 0x0409, "BOF")                                                                                   \
    X(brBOF, 0x0809, "BOF")                                                                                    \
    X(brEOF, 0x000A, "EOF")                                                                                    \
    X(brFILEPASS, 0x002F, "FILEPASS")                                                                     \
    X(brBOUNDSHEET, 0x0085, "BOUNDSHEET")                                                               \
    X(brCONTINUE, 0x003C, "CONTINUE")                                                                         \
    /* Workbook globals. */                                                                                           \
    X(brCALCMODE, 0x000D, "CALCMODE")                                                                      \
    X(brPRECISION, 0x000E, "PRECISION")                                                                    \
    X(brPROTECT, 0x0012, "PROTECT")                                                                           \
    X(brPASSWORD, 0x0013, "PASSWORD")                                                                         \
    X(brEXTERNCOUNT, 0x0016, "EXTERNCOUNT")                                                                \
    X(brEXTERNSHEET, 0x0017, "EXTERNSHEET")                                                                \
    X(brNAME, 0x0018, "NAME")                                                                             \
    X(brNAME3, 0x0218, "NAME")                                                                              \
    X(brWINDOWPROTECT, 0x0019, "WINDOWPROTECT")                                                            \
    X(brDATEMODE, 0x0022, "DATEMODE")                                                                      \
    X(brEXTERNNAME, 0x0023, "EXTERNNAME")                                                                 \
    X(brEXTERNNAME3, 0x0223, "EXTERNNAME")                                                                  \
    X(brFONT, 0x0031, "FONT")                                                                             \
    X(brFONT3, 0x0231, "FONT")                                                                              \
    X(brFONTCOLOR, 0x0045, "FONTCOLOR")                                                                              \
    X(brWINDOW1, 0x003D, "WINDOW1")                                                                        \
    X(brBACKUP, 0x0040, "BACKUP")                                                                          \
    X(brCODEPAGE, 0x0042, "CODEPAGE")                                                                      \
    X(brFILESHARING, 0x005B, "FILESHARING")                                                                \
    X(brWRITEACCESS, 0x005C, "WRITEACCESS")                                                                \
    X(brSAVERECALC, 0x005F, "SAVERECALC")                                                                  \
    X(brCOUNTRY, 0x008C, "COUNTRY")                                                                        \
    X(brHIDEOBJ, 0x008D, "HIDEOBJ")                                                                        \
    X(brPALETTE, 0x0092, "PALETTE")                                                                        \
    X(brBOOKBOOL, 0x00DA, "BOOKBOOL")                                                                      \
    X(brXF2, 0x0043, "XF")                                                                                 \
    X(brXF, 0x00E0, "XF")                                                                                  \
    X(brXF3, 0x0243, "XF")                                                                                 \
    X(brXF4, 0x0443, "XF")                                                                                 \
    X(brINTERFACEHDR, 0x00E1, "INTERFACEHDR")                                                                 \
    X(brINTERFACEEND, 0x00E2, "INTERFACEEND")                                                                 \
    X(brSST, 0x00FC, "SST")                                                                                \
    X(brEXTSST, 0x00FF, "EXTSST")                                                                             \
    X(brTABID, 0x013D, "TABID")                                                                               \
    X(brUSESELFS, 0x0160, "USESELFS")                                                                         \
    X(brDSF, 0x0161, "DSF")                                                                                   \
    X(brSUPBOOK, 0x01AE, "SUPBOOK")                                                                        \
    X(brPROT4REV, 0x01AF, "PROT4REV")                                                                      \
    X(brREFRESHALL, 0x01B7, "REFRESHALL")                                                                  \
    X(brPROT4REVPASS, 0x01BC, "PROT4REVPASS")                                                                 \
    X(brSTYLE, 0x0293, "STYLE")                                                                            \
    X(brFORMAT2, 0x001E, "FORMAT")                                                                         \
    X(brFORMAT, 0x041E, "FORMAT")                                                                          \
    /* Cell values. */                                                                                                \
    X(brDIMENSIONS2, 0x0000, "DIMENSIONS")                                                                 \
    X(brDIMENSIONS, 0x0200, "DIMENSIONS")                                                                  \
    X(brIXFE, 0x0044, "IXFE")                                                                              \
    X(brBLANK2, 0x0001, "BLANK")                                                                            \
    X(brINTEGER2, 0x0002, "INTEGER")                                                                       \
    X(brNUMBER2, 0x0003, "NUMBER")                                                                         \
    X(brLABEL2, 0x0004, "LABEL")                                                                           \
    X(brBOOLERR2, 0x0005, "BOOLERR")                                                                      \
    X(brFORMULA, 0x0006, "FORMULA")                                                                        \
    X(brFORMULA3, 0x0206, "FORMULA")                                                                       \
    X(brFORMULA4, 0x0406, "FORMULA")                                                                       \
    X(brSTRING2, 0x0007, "STRING")                                                                            \
    X(brSTRING, 0x0207, "STRING")                                                                             \
    X(brSHRFMLA, 0x00BC, "SHRFMLA")                                                                          \
    X(brSHRFMLA4, 0x04BC, "SHRFMLA")                                                                           \
    X(brARRAY, 0x0221, "ARRAY")                                                                               \
    X(brTABLE, 0x0236, "TABLE")                                                                               \
    X(brRK_7E, 0x007E, "RK")                                                                                 \
    X(brRK, 0x027E, "RK")                                                                                  \
    X(brMULRK, 0x00BD, "MULRK")                                                                            \
    X(brMULBLANK, 0x00BE, "MULBLANK")                                                                      \
    X(brRSTRING, 0x00D6, "RSTRING")                                                                        \
    X(brLABELSST, 0x00FD, "LABELSST")                                                                      \
    X(brBLANK, 0x0201, "BLANK")                                                                            \
    X(brNUMBER, 0x0203, "NUMBER")                                                                          \
    X(brLABEL, 0x0204, "LABEL")                                                                            \
    X(brBOOLERR, 0x0205, "BOOLERR")                                                                        \
    /* Rows, columns, merged cells and sheet settings. */                                                             \
    X(brCALCCOUNT, 0x000C, "CALCCOUNT")                                                                    \
    X(brREFMODE, 0x000F, "REFMODE")                                                                        \
    X(brDELTA, 0x0010, "DELTA")                                                                            \
    X(brITERATION, 0x0011, "ITERATION")                                                                    \
    X(brHEADER, 0x0014, "HEADER")                                                                          \
    X(brFOOTER, 0x0015, "FOOTER")                                                                          \
    X(brVERTICALPAGEBREAKS, 0x001A, "VERTICALPAGEBREAKS")                                                  \
    X(brHORIZONTALPAGEBREAKS, 0x001B, "HORIZONTALPAGEBREAKS")                                              \
    X(brSELECTION, 0x001D, "SELECTION")                                                                       \
    X(brLEFTMARGIN, 0x0026, "LEFTMARGIN")                                                                  \
    X(brRIGHTMARGIN, 0x0027, "RIGHTMARGIN")                                                                \
    X(brTOPMARGIN, 0x0028, "TOPMARGIN")                                                                    \
    X(brBOTTOMMARGIN, 0x0029, "BOTTOMMARGIN")                                                              \
    X(brPRINTHEADERS, 0x002A, "PRINTHEADERS")                                                              \
    X(brPRINTGRIDLINES, 0x002B, "PRINTGRIDLINES")                                                          \
    X(brPANE, 0x0041, "PANE")                                                                              \
    X(brPLS, 0x004D, "PLS")                                                                                   \
    X(brDEFCOLWIDTH, 0x0055, "DEFCOLWIDTH")                                                                \
    X(brCOLINFO, 0x007D, "COLINFO")                                                                        \
    X(brGUTS, 0x0080, "GUTS")                                                                              \
    X(brWSBOOL, 0x0081, "WSBOOL")                                                                          \
    X(brGRIDSET, 0x0082, "GRIDSET")                                                                        \
    X(brHCENTER, 0x0083, "HCENTER")                                                                        \
    X(brVCENTER, 0x0084, "VCENTER")                                                                        \
    X(brSCL, 0x00A0, "SCL")                                                                                \
    X(brSETUP, 0x00A1, "SETUP")                                                                            \
    X(brMERGEDCELLS, 0x00E5, "MERGEDCELLS")                                                                \
    X(brHLINK, 0x01B8, "HLINK")                                                                            \
    X(brROW, 0x0208, "ROW")                                                                                \
    X(brDEFAULTROWHEIGHT, 0x0225, "DEFAULTROWHEIGHT")                                                      \
    X(brWINDOW2, 0x023E, "WINDOW2")                                                                        \
    X(brROW2, 0x0008, "ROW")                                                                                  \
    X(brCOLWIDTH, 0x0024, "COLWIDTH")                                                                         \
    X(brDEFAULTROWHEIGHT2, 0x0025, "DEFAULTROWHEIGHT")                                                        \
    X(brWINDOW2_2, 0x003E, "WINDOW2")                                                                         \
    X(brUSERSVIEWBEGIN, 0x01AA, "USERSVIEWBEGIN")                                                             \
    X(brUSERSVIEWEND, 0x01AB, "USERSVIEWEND")                                                                 \
    /* Data validations. */                                                                                           \
    X(brDVAL, 0x01B2, "DVAL")                                                                              \
    X(brDV, 0x01BE, "DV")                                                                                     \
    /* Drawing records. */                                                                                            \
    X(brNOTE, 0x001C, "NOTE")                                                                              \
    X(brOBJ, 0x005D, "OBJ")                                                                                \
    X(brMSODRAWINGGROUP, 0x00EB, "MSODRAWINGGROUP")                                                        \
    X(brMSODRAWING, 0x00EC, "MSODRAWING")                                                                  \
    X(brMSODRAWINGSELECTION, 0x00ED, "MSODRAWINGSELECTION")                                                   \
    X(brTXO, 0x01B6, "TXO")

enum TBiffRecordId : uint16_t {
#define TABULON_BIFF_ENUM(E, Id, Name) E = Id,
    TABULON_BIFF_RECORDS(TABULON_BIFF_ENUM)
#undef TABULON_BIFF_ENUM
};

#define TABULON_BIFF_ONE(E, Id, Name) +1
inline constexpr int BiffRecordCount = 0 TABULON_BIFF_RECORDS(TABULON_BIFF_ONE);
#undef TABULON_BIFF_ONE

// Substream types of the BOF record (16-bit word at body offset 2).
enum TBiffSubstream : uint16_t {
    bsGlobals = 0x0005,
    bsVBModule = 0x0006,
    bsWorksheet = 0x0010,
    bsChart = 0x0020,
    bsMacroSheet = 0x0040,
    bsWorkspace = 0x0100,
};

// True for the BOF of every BIFF version: 0x0009, 0x0209, 0x0409, 0x0809.
constexpr bool IsBOFId(uint16_t Id) { return (Id & 0xFF) == 0x09; }

// The record's name for messages and dumps ("BOUNDSHEET"), or nullptr when
// the identifier is not in the list.
constexpr const char* BiffRecordName(uint16_t Id)
{
    switch (Id) {
#define TABULON_BIFF_NAME(E, Id, Name)                                                                        \
    case Id:                                                                                                           \
        return Name;
        TABULON_BIFF_RECORDS(TABULON_BIFF_NAME)
#undef TABULON_BIFF_NAME
    }
    return nullptr;
}
