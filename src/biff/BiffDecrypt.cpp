#include "BiffDecrypt.h"

#include "BiffRecords.h"
#include "Crypto.h"
#include "model/Exception.h"
#include "model/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Records stored in the clear besides BOF, FILEPASS and INTERFACEHDR.
constexpr uint16_t RecRRDHEAD = 0x0138;
constexpr uint16_t RecUSREXCL = 0x0194;
constexpr uint16_t RecFILELOCK = 0x0195;
constexpr uint16_t RecRRDINFO = 0x0196;

// The RC4 schemes give each 1024-byte block of the stream its own key.
constexpr size_t Rc4BlockSize = 1024;

// CryptoAPI algorithm identifiers.
constexpr uint32_t AlgRc4 = 0x6801;
constexpr uint32_t AlgSha1 = 0x8004;

// XOR obfuscation tables. The password's characters pick rows of the key
// matrix; each row is its first value followed by six steps of a CRC-16
// shift (polynomial 0x1021), so only the first values are listed.
constexpr uint16_t XorInitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                         0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
constexpr uint16_t XorMatrixRowStart[15] = {0xAEFC, 0x7B61, 0x4563, 0x0375, 0xD849, 0x6F45, 0xEB23, 0x47D3,
                                            0xB861, 0x45A0, 0xAA51, 0x76B4, 0x3730, 0x3331, 0x1021};
constexpr std::array<uint16_t, 105> XorMatrix = [] {
    std::array<uint16_t, 105> Matrix{};
    for (size_t Row = 0; Row < 15; ++Row) {
        uint16_t Value = XorMatrixRowStart[Row];
        for (size_t Col = 0; Col < 7; ++Col) {
            Matrix[Row * 7 + Col] = Value;
            Value = static_cast<uint16_t>((Value & 0x8000) ? (Value << 1) ^ 0x1021 : Value << 1);
        }
    }
    return Matrix;
}();
// Fills the array after a password shorter than 16 bytes.
constexpr uint8_t XorPad[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

uint8_t RotateRight(uint8_t Value, int Bits)
{
    return static_cast<uint8_t>((Value >> Bits) | (Value << (8 - Bits)));
}

std::vector<uint8_t> Utf16LeBytes(const std::string& Password)
{
    const std::u16string Units = Utf8ToUtf16(Password);
    std::vector<uint8_t> Bytes;
    Bytes.reserve(Units.size() * 2);
    for (const char16_t Unit : Units) {
        Bytes.push_back(static_cast<uint8_t>(Unit));
        Bytes.push_back(static_cast<uint8_t>(Unit >> 8));
    }
    return Bytes;
}

// XOR obfuscation takes one byte per character: the low byte of its UTF-16
// code unit, or the high byte where the low one is zero.
std::vector<uint8_t> SingleBytes(const std::string& Password)
{
    std::vector<uint8_t> Bytes;
    for (const char16_t Unit : Utf8ToUtf16(Password))
        Bytes.push_back(static_cast<uint8_t>((Unit & 0xFF) ? Unit & 0xFF : Unit >> 8));
    return Bytes;
}

class TXorDecryptor final : public TBiffDecryptor {
public:
    explicit TXorDecryptor(const std::array<uint8_t, 16>& Array) : FArray(Array) {}

protected:
    // The array index of a byte is its stream position plus the length of
    // the record body it is in, modulo 16.
    void Decrypt(uint8_t* Data, size_t Count, size_t Pos, size_t RecordLength) override
    {
        size_t Index = (Pos + RecordLength) % 16;
        for (size_t I = 0; I < Count; ++I) {
            Data[I] = RotateRight(static_cast<uint8_t>(Data[I] ^ FArray[Index]), 5);
            Index = (Index + 1) % 16;
        }
    }

private:
    std::array<uint8_t, 16> FArray;
};

// Both RC4 schemes: the keystream of each 1024-byte block is made in one go
// when a byte of the block is first needed, and XORed from there, so that a
// record costs no call into the library and any position can be decrypted.
class TRc4Decryptor : public TBiffDecryptor {
public:
    // The RC4 key of block Block.
    virtual void BlockKey(uint32_t Block, std::vector<uint8_t>& Key) const = 0;

protected:
    void Decrypt(uint8_t* Data, size_t Count, size_t Pos, size_t) override
    {
        while (Count > 0) {
            const size_t Block = Pos / Rc4BlockSize;
            const size_t Offset = Pos % Rc4BlockSize;
            if (Block != FBlock)
                MakeKeystream(Block);
            const size_t Take = std::min(Count, Rc4BlockSize - Offset);
            const uint8_t* Stream = FKeystream.data() + Offset;
            for (size_t I = 0; I < Take; ++I)
                Data[I] ^= Stream[I];
            Data += Take;
            Pos += Take;
            Count -= Take;
        }
    }

private:
    void MakeKeystream(size_t Block)
    {
        BlockKey(static_cast<uint32_t>(Block), FKey);
        TRc4 Rc4;
        Rc4.SetKey(FKey);
        FKeystream.fill(0);
        Rc4.Crypt(FKeystream.data(), FKeystream.size());
        FBlock = Block;
    }

    size_t FBlock = SIZE_MAX;
    std::array<uint8_t, Rc4BlockSize> FKeystream{};
    std::vector<uint8_t> FKey;
};

std::array<uint8_t, 4> LittleEndian32(uint32_t Value)
{
    return {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value >> 16),
            static_cast<uint8_t>(Value >> 24)};
}

// RC4 with MD5: MD5 of the password, cut to 40 bits, is hashed sixteen
// times over with the salt into the 40-bit secret; a block's key is the MD5
// of the secret and the block number.
class TMd5Rc4Decryptor final : public TRc4Decryptor {
public:
    TMd5Rc4Decryptor(const std::string& Password, const std::array<uint8_t, 16>& Salt)
    {
        const std::vector<uint8_t> Units = Utf16LeBytes(Password);
        const TMd5Digest H0 = Md5({Units});
        std::vector<uint8_t> Buffer;
        Buffer.reserve(16 * 21);
        for (int I = 0; I < 16; ++I) {
            Buffer.insert(Buffer.end(), H0.begin(), H0.begin() + 5);
            Buffer.insert(Buffer.end(), Salt.begin(), Salt.end());
        }
        const TMd5Digest H1 = Md5({Buffer});
        std::copy(H1.begin(), H1.begin() + 5, FSecret.begin());
    }

public:
    void BlockKey(uint32_t Block, std::vector<uint8_t>& Key) const override
    {
        const auto Number = LittleEndian32(Block);
        const TMd5Digest Hash = Md5({FSecret, Number});
        Key.assign(Hash.begin(), Hash.end());
    }

private:
    std::array<uint8_t, 5> FSecret{};
};

// RC4 CryptoAPI: SHA-1 of the salt and the password; a block's key is the
// first KeyBits of the SHA-1 of that and the block number. A 40-bit key is
// given to RC4 as 128 bits, the rest zero.
class TCryptoApiDecryptor final : public TRc4Decryptor {
public:
    TCryptoApiDecryptor(const std::string& Password, const std::array<uint8_t, 16>& Salt, uint32_t KeyBits)
        : FKeyBytes(KeyBits / 8)
    {
        const std::vector<uint8_t> Units = Utf16LeBytes(Password);
        FBase = Sha1({Salt, Units});
    }

public:
    void BlockKey(uint32_t Block, std::vector<uint8_t>& Key) const override
    {
        const auto Number = LittleEndian32(Block);
        const TSha1Digest Hash = Sha1({FBase, Number});
        Key.assign(Hash.begin(), Hash.begin() + static_cast<std::ptrdiff_t>(FKeyBytes));
        if (FKeyBytes == 5)
            Key.resize(16, 0);
    }

private:
    size_t FKeyBytes;
    TSha1Digest FBase{};
};

// Decrypts the verifier and its hash with the key of block 0, one keystream
// for both, as the schemes store them.
template <typename TDigest, typename THash>
bool VerifierMatches(const TFilePass& F, const std::vector<uint8_t>& Key, size_t HashSize, THash&& Hash)
{
    TRc4 Rc4;
    Rc4.SetKey(Key);
    std::array<uint8_t, 16> Verifier = F.EncryptedVerifier;
    Rc4.Crypt(Verifier.data(), Verifier.size());
    std::array<uint8_t, 20> VerifierHash = F.EncryptedVerifierHash;
    Rc4.Crypt(VerifierHash.data(), HashSize);
    const TDigest Expected = Hash(Verifier);
    return std::memcmp(Expected.data(), VerifierHash.data(), HashSize) == 0;
}

TFilePass ReadXor(TByteCursor& C)
{
    TFilePass F;
    F.Scheme = TFilePass::TScheme::Xor;
    F.XorKey = C.U16("the obfuscation key");
    F.XorVerifier = C.U16("the password verifier");
    return F;
}

TFilePass ReadRc4(TByteCursor& C)
{
    TFilePass F;
    F.Scheme = TFilePass::TScheme::Rc4;
    const auto Salt = C.Bytes(16, "the salt");
    std::copy(Salt.begin(), Salt.end(), F.Salt.begin());
    const auto Verifier = C.Bytes(16, "the encrypted verifier");
    std::copy(Verifier.begin(), Verifier.end(), F.EncryptedVerifier.begin());
    const auto Hash = C.Bytes(16, "the encrypted verifier hash");
    std::copy(Hash.begin(), Hash.end(), F.EncryptedVerifierHash.begin());
    return F;
}

TFilePass ReadCryptoApi(TByteCursor& C)
{
    const std::string Name = SchemeName(TFilePass::TScheme::CryptoApi);
    TFilePass F;
    F.Scheme = TFilePass::TScheme::CryptoApi;
    C.Skip(4, "the flags");
    const uint32_t HeaderSize = C.U32("the header size");
    TByteCursor Header = C.Sub(HeaderSize, "the encryption header");
    Header.Skip(4 + 4, "the header's flags and extra size");
    const uint32_t AlgId = Header.U32("the algorithm");
    const uint32_t AlgIdHash = Header.U32("the hash algorithm");
    uint32_t KeyBits = Header.U32("the key size");
    Header.Skip(4 + 4 + 4, "the provider type and reserved fields");
    // The provider's name, UTF-16 up to a null: any provider gives the same
    // RC4 and SHA-1, so the name only appears in messages.
    const auto NameBytes = Header.Rest();
    size_t Units = 0;
    while (Units * 2 + 1 < NameBytes.size() && (NameBytes[Units * 2] | NameBytes[Units * 2 + 1]))
        ++Units;
    F.Provider = Utf16LeToUtf8(NameBytes.data(), Units * 2);
    const std::string By = F.Provider.empty() ? "" : " (" + F.Provider + ")";
    if (AlgId != AlgRc4 && AlgId != 0)
        throw Exception(StrFmt("The workbook is encrypted with CryptoAPI algorithm 0x%.4X%s, which cannot be read; "
                               "only RC4 can",
                               AlgId, By.c_str()));
    if (AlgIdHash != AlgSha1 && AlgIdHash != 0)
        throw Exception(StrFmt("The workbook's %s uses hash algorithm 0x%.4X%s, which cannot be read; only SHA-1 can",
                               Name.c_str(), AlgIdHash, By.c_str()));
    if (KeyBits == 0)
        KeyBits = 40;
    if (KeyBits < 40 || KeyBits > 128 || KeyBits % 8 != 0)
        throw Exception(StrFmt("The workbook's %s has a key of %u bits; keys of 40 to 128 bits in whole bytes can "
                               "be read",
                               Name.c_str(), KeyBits));
    F.KeyBits = KeyBits;

    const uint32_t SaltSize = C.U32("the salt size");
    if (SaltSize != 16)
        throw Exception(StrFmt("The workbook's %s has a salt of %u bytes; it must have 16", Name.c_str(), SaltSize));
    const auto Salt = C.Bytes(16, "the salt");
    std::copy(Salt.begin(), Salt.end(), F.Salt.begin());
    const auto Verifier = C.Bytes(16, "the encrypted verifier");
    std::copy(Verifier.begin(), Verifier.end(), F.EncryptedVerifier.begin());
    const uint32_t HashSize = C.U32("the verifier hash size");
    if (HashSize != 20)
        throw Exception(StrFmt("The workbook's %s has a verifier hash of %u bytes; SHA-1 gives 20", Name.c_str(),
                               HashSize));
    const auto Hash = C.Bytes(20, "the encrypted verifier hash");
    std::copy(Hash.begin(), Hash.end(), F.EncryptedVerifierHash.begin());
    return F;
}

} // namespace

const char* SchemeName(TFilePass::TScheme Scheme)
{
    switch (Scheme) {
    case TFilePass::TScheme::Xor: return "XOR obfuscation";
    case TFilePass::TScheme::Rc4: return "RC4 encryption";
    case TFilePass::TScheme::CryptoApi: return "RC4 CryptoAPI encryption";
    }
    return "encryption";
}

TFilePass ReadFilePass(std::span<const uint8_t> Body, TExcelVersion Version)
{
    if (Version != xvExcel97) {
        // How BIFF2-4 files were encrypted is not known here; no password
        // would help.
        if (Version != xvExcel50)
            throw Exception("File is password protected");
        // Some writers put the BIFF8 encryption type (0, XOR) in front.
        const bool Typed = Body.size() == 6 && Body[0] == 0 && Body[1] == 0;
        TByteCursor C(Body.subspan(Typed ? 2 : 0), "FILEPASS record (XOR obfuscation)");
        return ReadXor(C);
    }
    TByteCursor Type(Body, "FILEPASS record");
    const uint16_t EncryptionType = Type.U16("the encryption type");
    if (EncryptionType == 0) {
        TByteCursor C(Body.subspan(2), "FILEPASS record (XOR obfuscation)");
        return ReadXor(C);
    }
    if (EncryptionType != 1)
        throw Exception(StrFmt("The workbook is encrypted with encryption type %u, which is neither XOR "
                               "obfuscation (0) nor RC4 (1)",
                               EncryptionType));
    const uint16_t Major = Type.U16("the RC4 header's major version");
    const uint16_t Minor = Type.U16("the RC4 header's minor version");
    if (Major == 1 && Minor == 1) {
        TByteCursor C(Body.subspan(6), "FILEPASS record (RC4 encryption)");
        return ReadRc4(C);
    }
    if ((Major == 2 || Major == 3 || Major == 4) && Minor == 2) {
        TByteCursor C(Body.subspan(6), "FILEPASS record (RC4 CryptoAPI encryption)");
        return ReadCryptoApi(C);
    }
    throw Exception(StrFmt("The workbook is encrypted with RC4 header version %u.%u, which is neither RC4 (1.1) nor "
                           "RC4 CryptoAPI (2.2, 3.2, 4.2)",
                           Major, Minor));
}

void TBiffDecryptor::DecryptRecord(uint16_t Id, std::span<uint8_t> Body, size_t BodyPos)
{
    if (IsBOFId(Id))
        return;
    switch (Id) {
    case brFILEPASS:
    case brINTERFACEHDR:
    case RecRRDHEAD:
    case RecUSREXCL:
    case RecFILELOCK:
    case RecRRDINFO:
        return;
    case brBOUNDSHEET:
        // The sheet's stream position stays readable without the password.
        if (Body.size() > 4)
            Decrypt(Body.data() + 4, Body.size() - 4, BodyPos + 4, Body.size());
        return;
    default:
        if (!Body.empty())
            Decrypt(Body.data(), Body.size(), BodyPos, Body.size());
        return;
    }
}

uint16_t XorPasswordVerifier(std::span<const uint8_t> Password)
{
    // Over the length and the characters, last first.
    uint16_t Verifier = 0;
    auto Step = [&Verifier](uint8_t Byte) {
        const uint16_t High = (Verifier & 0x4000) ? 1 : 0;
        Verifier = static_cast<uint16_t>((((Verifier << 1) & 0x7FFF) | High) ^ Byte);
    };
    for (size_t I = Password.size(); I > 0; --I)
        Step(Password[I - 1]);
    Step(static_cast<uint8_t>(Password.size()));
    return static_cast<uint16_t>(Verifier ^ 0xCE4B);
}

uint16_t XorPasswordKey(std::span<const uint8_t> Password)
{
    if (Password.empty() || Password.size() > 15)
        return 0;
    uint16_t Key = XorInitialCode[Password.size() - 1];
    size_t Element = XorMatrix.size();
    for (size_t I = Password.size(); I > 0; --I) {
        uint8_t Char = Password[I - 1];
        for (int Bit = 0; Bit < 7; ++Bit) {
            --Element;
            if (Char & 0x40)
                Key ^= XorMatrix[Element];
            Char = static_cast<uint8_t>(Char << 1);
        }
    }
    return Key;
}

std::array<uint8_t, 16> XorArray(std::span<const uint8_t> Password)
{
    // The password's bytes, then the padding; even positions take the key's
    // low byte, odd ones its high byte.
    const uint16_t Key = XorPasswordKey(Password);
    std::array<uint8_t, 16> Array{};
    for (size_t I = 0; I < 16; ++I) {
        const uint8_t Source = I < Password.size() ? Password[I] : XorPad[I - Password.size()];
        const uint8_t KeyByte = static_cast<uint8_t>(I % 2 ? Key >> 8 : Key & 0xFF);
        Array[I] = RotateRight(static_cast<uint8_t>(Source ^ KeyByte), 1);
    }
    return Array;
}

std::unique_ptr<TBiffDecryptor> OpenDecryptor(const TFilePass& F, const std::string& Password)
{
    switch (F.Scheme) {
    case TFilePass::TScheme::Xor: {
        const std::vector<uint8_t> Bytes = SingleBytes(Password);
        if (Bytes.empty() || Bytes.size() > 15 || XorPasswordVerifier(Bytes) != F.XorVerifier ||
            XorPasswordKey(Bytes) != F.XorKey)
            return nullptr;
        return std::make_unique<TXorDecryptor>(XorArray(Bytes));
    }
    case TFilePass::TScheme::Rc4: {
        auto Decryptor = std::make_unique<TMd5Rc4Decryptor>(Password, F.Salt);
        std::vector<uint8_t> Key;
        Decryptor->BlockKey(0, Key);
        if (!VerifierMatches<TMd5Digest>(F, Key, 16, [](const auto& V) { return Md5({V}); }))
            return nullptr;
        return Decryptor;
    }
    case TFilePass::TScheme::CryptoApi: {
        auto Decryptor = std::make_unique<TCryptoApiDecryptor>(Password, F.Salt, F.KeyBits);
        std::vector<uint8_t> Key;
        Decryptor->BlockKey(0, Key);
        if (!VerifierMatches<TSha1Digest>(F, Key, 20, [](const auto& V) { return Sha1({V}); }))
            return nullptr;
        return Decryptor;
    }
    }
    return nullptr;
}
