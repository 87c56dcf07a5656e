#pragma once
// MD5, SHA-1 and RC4, as the encryption schemes of workbooks use them. This is
// the one place that knows which library provides them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

using TMd5Digest = std::array<uint8_t, 16>;
using TSha1Digest = std::array<uint8_t, 20>;

// The digest of the parts, one after the other.
TMd5Digest Md5(std::initializer_list<std::span<const uint8_t>> Parts);
TSha1Digest Sha1(std::initializer_list<std::span<const uint8_t>> Parts);

class TRc4 {
public:
    TRc4();
    // A key of 1 to 256 bytes; the keystream starts again.
    void SetKey(std::span<const uint8_t> Key);
    // XORs the next Count bytes of the keystream into Data.
    void Crypt(uint8_t* Data, size_t Count);

private:
    // The library's state, kept here so that no caller sees its header.
    alignas(8) unsigned char FState[264];
};
