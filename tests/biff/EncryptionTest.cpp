// Encrypted workbooks: the FILEPASS record, the password checks of the three
// schemes, decryption as the record stream delivers records, and the
// messages for a wrong password or a damaged record.
//
// The known-answer cases come from real encrypted workbooks: their FILEPASS
// bodies and records whose plain text another reader decrypted.
#include "EncryptBuilder.h"

#include "biff/BiffDecrypt.h"
#include "model/Exception.h"
#include "model/Tabulon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// FILEPASS bodies of real workbooks and their passwords.
const char* const Rc4FilePass = // RC4, "password"
    "01000100010068a75dab8dff01c4fa376368e65efc5fdaa7a36e2421fba36ab4ec92fa2aa09af7896935e1c3adb71628edb754"
    "3c09fa";
const char* const CryptoApi128FilePass = // RC4 CryptoAPI, 128-bit key, "password"
    "0100040002000c0000007e0000000c000000000000000168000004800000800000000100000000000000000000004d006900"
    "630072006f0073006f0066007400200045006e00680061006e006300650064002000430072007900700074006f0067007200"
    "610070006800690063002000500072006f00760069006400650072002000760031002e0030000000100000001b7d5cfde436"
    "d3a937f998586e9cc68ce50523c34072c46f4c7292fbed459097140000000acc94dc0349f4cfaf1b2bbe179c621a0d4a4881";
const char* const CryptoApi40FilePass = // RC4 CryptoAPI, 40-bit key, "password"
    "010002000200040000007600000004000000000000000168000004800000280000000100000060052202000000004d006900"
    "630072006f0073006f0066007400200042006100730065002000430072007900700074006f0067007200610070006800690063"
    "002000500072006f00760069006400650072002000760031002e0030000000100000003c167edfaf24e4b07e8da676efe25b8"
    "390881eb1de098fd6723f651a743f494414000000959ff92038bca768b454fd7636c282c66478ff40";

TEST(Encryption, XorKeyAndVerifierOfRealWorkbooks)
{
    const struct {
        const char* Password;
        uint16_t Key, Verifier;
    } Cases[] = {
        {DefaultPassword, 0xB359, 0x9A0A}, // BIFF5
        {"password", 0x147A, 0x83AF},      // BIFF5
        {"abc", 0x514A, 0xCC1A},           // BIFF8
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Password);
        EXPECT_EQ(XorPasswordKey(Ascii(Case.Password)), Case.Key);
        EXPECT_EQ(XorPasswordVerifier(Ascii(Case.Password)), Case.Verifier);
    }
}

// Records of real workbooks, decrypted where they lie in the stream. The RC4
// records cross a 1024-byte block boundary, where the key changes.
TEST(Encryption, DecryptsRecordsOfRealWorkbooks)
{
    const struct {
        const char* What;
        TBytes FilePass;
        TExcelVersion Version;
        const char* Password;
        uint16_t Id;
        size_t BodyPos;
        const char* Encrypted;
        const char* Plain;
    } Cases[] = {
        {"XOR, BIFF5 (CODEPAGE 1252)", Hex("7a14af83"), xvExcel50, "password", 0x0042, 178, "1a3d", "e404"},
        {"XOR, BIFF5 with the BIFF8 encryption type in front", Hex("00007a14af83"), xvExcel50, "password", 0x0042,
         178, "1a3d", "e404"},
        {"XOR, BIFF8 (CODEPAGE 1200)", Hex("00004a511acc"), xvExcel97, "abc", 0x0042, 34, "ccd7", "b004"},
        {"RC4 (FONT across 1024)", Hex(Rc4FilePass), xvExcel97, "password", 0x0031, 1014,
         "6a9d2d6de5a218ec0f7f62dcb48d9fc3b7fa3121bed732e2c682c52ab7a8",
         "dc0000000900900100000002ccb20701430061006c006900620072006900"},
        {"CryptoAPI 128-bit (FONT across 1024)", Hex(CryptoApi128FilePass), xvExcel97, "password", 0x0031, 998,
         "b4487b1d8ad100b9244329d6ad34f35e215ff355d5cc21290ba936fafc3f",
         "dc000000340090010000000200f00701430061006c006900620072006900"},
        {"CryptoAPI 40-bit (XF across 1024)", Hex(CryptoApi40FilePass), xvExcel97, "password", 0x00E0, 1018,
         "449df30e91809cc27f99aeaad1772aa91f441836", "01000000f5ff200000f40000000000000000c020"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const TFilePass FilePass = ReadFilePass(Case.FilePass, Case.Version);
        EXPECT_EQ(OpenDecryptor(FilePass, "wrong"), nullptr);
        const auto Decryptor = OpenDecryptor(FilePass, Case.Password);
        ASSERT_NE(Decryptor, nullptr);
        TBytes Body = Hex(Case.Encrypted);
        Decryptor->DecryptRecord(Case.Id, Body, Case.BodyPos);
        EXPECT_EQ(Body, Hex(Case.Plain));
    }
}

std::vector<std::string> Texts(TTabulon& XLS)
{
    std::vector<std::string> Result;
    for (int Row = 0; Row < 3; ++Row)
        Result.push_back(XLS.Sheets()[0].GetCellText(0, Row));
    return Result;
}

TEST(Encryption, EncryptedWorkbookReadsAsItsPlainCopy)
{
    TTabulon Plain;
    Plain.ReadBytes(MakeCompound({{"Workbook", false, PlainWorkbook({}), {}}}));
    const std::vector<std::string> Expected = Texts(Plain);
    ASSERT_EQ(Expected[1], std::string(300, 'b') + std::string(300, 'c'));
    ASSERT_EQ(Expected[2].size(), 1500u);

    const struct {
        const char* What;
        TBytes FilePass;
        const char* Password;
    } Cases[] = {
        {"XOR obfuscation", XorFilePass("secret"), "secret"},
        {"RC4", Hex(Rc4FilePass), "password"},
        {"RC4 CryptoAPI, 128 bits", Hex(CryptoApi128FilePass), "password"},
        {"RC4 CryptoAPI, 40 bits", Hex(CryptoApi40FilePass), "password"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const TBytes File = MakeCompound(
            {{"Workbook", false, Encrypt(PlainWorkbook(Case.FilePass), Case.FilePass, Case.Password), {}}});
        TTabulon XLS;
        XLS.Password = Case.Password;
        XLS.ReadBytes(File);
        EXPECT_EQ(Texts(XLS), Expected);
        EXPECT_EQ(XLS.Sheets()[0].GetName(), "Sheet");
        EXPECT_FALSE(XLS.PasswordRequired);

        // Without the password, or with a wrong one, the read stops at FILEPASS.
        for (const char* Given : {"", "wrong"}) {
            XLS.Password = Given;
            try {
                XLS.ReadBytes(File);
                ADD_FAILURE() << "read with password \"" << Given << "\"";
            } catch (const Exception& E) {
                EXPECT_STREQ(E.what(), "Error on reading record # 1\rFile is password protected");
            }
            EXPECT_TRUE(XLS.PasswordRequired);
        }
    }
}

TEST(Encryption, DefaultPasswordNeedsNoQuestion)
{
    TTabulon XLS;
    XLS.Password = "something else";
    XLS.ReadBytes(XorEncryptedBook(DefaultPassword));
    EXPECT_EQ(XLS.Sheets()[0].GetCellText(0, 0), "alpha");
}

TEST(Encryption, DamagedOrUnknownFilePass)
{
    TBytes CryptoApiAes = Hex(CryptoApi128FilePass);
    CryptoApiAes[6 + 8 + 8] = 0x0E; // algorithm 0x660E
    CryptoApiAes[6 + 8 + 9] = 0x66;
    TBytes OddKey = Hex(CryptoApi128FilePass);
    OddKey[6 + 8 + 16] = 33; // a 33-bit key
    const TBytes Rc4 = Hex(Rc4FilePass);
    const TBytes CryptoApi = Hex(CryptoApi128FilePass);
    const struct {
        const char* What;
        TBytes Body;
        TExcelVersion Version;
        std::string Message;
    } Cases[] = {
        {"RC4 cut in its salt", TBytes(Rc4.begin(), Rc4.begin() + 12), xvExcel97,
         "FILEPASS record (RC4 encryption) ends early: the salt needs 16 bytes at offset 0, 6 left"},
        {"CryptoAPI cut in its verifier hash", TBytes(CryptoApi.begin(), CryptoApi.end() - 10), xvExcel97,
         "FILEPASS record (RC4 CryptoAPI encryption) ends early: the encrypted verifier hash needs 20 bytes at "
         "offset 174, 10 left"},
        {"CryptoAPI header larger than the record", TBytes(CryptoApi.begin(), CryptoApi.begin() + 60), xvExcel97,
         "FILEPASS record (RC4 CryptoAPI encryption) ends early: the encryption header needs 126 bytes at offset "
         "8, 46 left"},
        {"XOR without its verifier", {0, 0, 0x4A, 0x51}, xvExcel97,
         "FILEPASS record (XOR obfuscation) ends early: the password verifier needs 2 bytes at offset 2, 0 left"},
        {"empty BIFF5 record", {}, xvExcel50,
         "FILEPASS record (XOR obfuscation) ends early: the obfuscation key needs 2 bytes at offset 0, 0 left"},
        {"unknown encryption type", {7, 0, 1, 0}, xvExcel97,
         "The workbook is encrypted with encryption type 7, which is neither XOR obfuscation (0) nor RC4 (1)"},
        {"unknown RC4 header version", {1, 0, 9, 0, 9, 0}, xvExcel97,
         "The workbook is encrypted with RC4 header version 9.9, which is neither RC4 (1.1) nor RC4 CryptoAPI "
         "(2.2, 3.2, 4.2)"},
        {"CryptoAPI with AES", CryptoApiAes, xvExcel97,
         "The workbook is encrypted with CryptoAPI algorithm 0x660E (Microsoft Enhanced Cryptographic Provider "
         "v1.0), which cannot be read; only RC4 can"},
        {"CryptoAPI with a 33-bit key", OddKey, xvExcel97,
         "The workbook's RC4 CryptoAPI encryption has a key of 33 bits; keys of 40 to 128 bits in whole bytes can "
         "be read"},
        {"BIFF4", {0x59, 0xB3, 0x0A, 0x9A}, xvExcel40, "File is password protected"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        try {
            ReadFilePass(Case.Body, Case.Version);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_EQ(E.what(), Case.Message);
        }
    }
}

} // namespace

namespace {

// Every encrypted corpus file whose password is known (listed in
// tests/biff/corpus_passwords.tsv) reads with it; those that need more than
// the default password are refused without it, saying a password is needed.
TEST(EncryptedCorpus, EveryFileWithAKnownPasswordReads)
{
    const std::filesystem::path Root(TABULON_CORPUS_DIR);
    if (!std::filesystem::is_directory(Root))
        GTEST_SKIP() << "no corpus at " << Root;
    std::ifstream In(std::filesystem::path(TABULON_SOURCE_DIR) / "tests/biff/corpus_passwords.tsv", std::ios::binary);
    ASSERT_TRUE(In);
    int Files = 0;
    for (std::string Line; std::getline(In, Line);) {
        if (Line.empty() || Line[0] == '#')
            continue;
        const size_t Tab = Line.find('\t');
        const std::string Name = Line.substr(0, Tab), Password = Line.substr(Tab + 1);
        SCOPED_TRACE(Name);
        ++Files;
        TTabulon XLS;
        XLS.Filename = (Root / Name).string();
        XLS.Password = Password;
        EXPECT_NO_THROW(XLS.Read());
        if (Password == DefaultPassword)
            continue;
        XLS.Password.clear();
        try {
            XLS.Read();
            ADD_FAILURE() << "read without its password";
        } catch (const Exception& E) {
            EXPECT_NE(std::string(E.what()).find("\rFile is password protected"), std::string::npos) << E.what();
        }
        EXPECT_TRUE(XLS.PasswordRequired);
    }
    EXPECT_GT(Files, 0);
}

} // namespace
