#pragma once
// Encrypted workbooks. The FILEPASS record names the scheme and carries what
// checks a password; a password that passes opens a decryptor, and from then
// on the record stream decrypts every record body as it delivers it (the
// record headers are never encrypted). Three schemes exist:
//
// - XOR obfuscation (BIFF5 and BIFF8): a 16-byte array made from the
//   password; a 16-bit verifier checks it.
// - RC4 (BIFF8): MD5 of the password and a salt gives a 40-bit secret; each
//   1024-byte block of the stream has its own RC4 key made from it.
// - RC4 CryptoAPI (BIFF8): as RC4, with SHA-1 and keys of 40 to 128 bits.
//
// In both RC4 schemes the keystream is counted on stream positions from the
// start of the workbook stream, also over the bytes left in the clear, so any
// record can be decrypted knowing only where it lies.

#include "model/ByteCursor.h"
#include "model/TabulonRecs.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The password spreadsheet programs encrypt with when a workbook is only
// protected against changes: such workbooks open without asking anyone.
inline constexpr const char* DefaultPassword = "VelvetSweatshop";

// What a FILEPASS record holds.
struct TFilePass {
    enum class TScheme : uint8_t { Xor, Rc4, CryptoApi };
    TScheme Scheme = TScheme::Xor;
    // XOR obfuscation: the key and the password verifier.
    uint16_t XorKey = 0;
    uint16_t XorVerifier = 0;
    // Both RC4 schemes.
    std::array<uint8_t, 16> Salt{};
    std::array<uint8_t, 16> EncryptedVerifier{};
    // 16 bytes (RC4, MD5) or 20 (CryptoAPI, SHA-1).
    std::array<uint8_t, 20> EncryptedVerifierHash{};
    // CryptoAPI: the key size in bits (40 to 128) and the provider's name.
    uint32_t KeyBits = 40;
    std::string Provider;
};

// The scheme's name for messages ("RC4 CryptoAPI encryption").
const char* SchemeName(TFilePass::TScheme Scheme);

// Reads a FILEPASS body. BIFF5 bodies are the XOR structure itself; BIFF8
// bodies start with the encryption type. Throws Exception naming the scheme
// when the record is damaged or asks for a scheme that cannot be read, and
// "File is password protected" for the encryption of BIFF2-4 files.
TFilePass ReadFilePass(std::span<const uint8_t> Body, TExcelVersion Version);

class TBiffDecryptor {
public:
    virtual ~TBiffDecryptor() = default;

    // Decrypts the body of record Id in place; BodyPos is the stream position
    // of its first byte. The records and fields stored in the clear (BOF,
    // FILEPASS, INTERFACEHDR, the revision and lock records, the stream
    // position at the start of BOUNDSHEET) are left as they are.
    void DecryptRecord(uint16_t Id, std::span<uint8_t> Body, size_t BodyPos);

protected:
    // Decrypts Count bytes at Data that lie at stream position Pos inside a
    // record body of RecordLength bytes.
    virtual void Decrypt(uint8_t* Data, size_t Count, size_t Pos, size_t RecordLength) = 0;
};

// A decryptor for the workbook when Password opens it, else nullptr. The
// password is UTF-8; the schemes take it as UTF-16 (RC4) or as single bytes
// (XOR, at most 15).
std::unique_ptr<TBiffDecryptor> OpenDecryptor(const TFilePass& FilePass, const std::string& Password);

// The 16-bit verifier and key XOR obfuscation derives from a password of 1
// to 15 bytes, and the 16-byte array it obfuscates with.
uint16_t XorPasswordVerifier(std::span<const uint8_t> Password);
uint16_t XorPasswordKey(std::span<const uint8_t> Password);
std::array<uint8_t, 16> XorArray(std::span<const uint8_t> Password);
