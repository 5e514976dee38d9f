// SHA-256 of a file from Windows' own crypto library (CNG, bcrypt.dll).
#include "archive/Sha256.h"

#include <vector>

#include "support/File.h"
#include "support/Text.h"
#include "support/SystemWin32.h"

#include <bcrypt.h>

namespace zorsd {

// Same contract as the OpenSSL build, through CNG; the file is opened for shared reading with a
// sequential-scan hint.
std::string Sha256OfFile(const std::string& Path, std::string& Error) {
    Error.clear();
    TFile File(Path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!File.IsOpen()) {
        Error = SystemErrorText(static_cast<int>(File.LastError));
        return {};
    }
    BCRYPT_ALG_HANDLE Algorithm = nullptr;
    BCRYPT_HASH_HANDLE Hash = nullptr;
    // If opening the provider fails no hash exists, so only a provider that was opened is closed
    // before returning.
    if (BCryptOpenAlgorithmProvider(&Algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0 ||
        BCryptCreateHash(Algorithm, &Hash, nullptr, 0, nullptr, 0, 0) < 0) {
        if (Algorithm) BCryptCloseAlgorithmProvider(Algorithm, 0);
        Error = "SHA-256 недоступен";
        return {};
    }
    std::vector<unsigned char> Buffer(1 << 16);
    bool ReadFailed = false;
    // The loop ends on a nonzero LastError (a failed read) or on zero bytes transferred (end of
    // file).
    for (;;) {
        File.Read(Buffer.data(), static_cast<uint32_t>(Buffer.size()));
        if (File.LastError != 0) {
            ReadFailed = true;
            break;
        }
        if (File.Transferred == 0) break;
        BCryptHashData(Hash, Buffer.data(), File.Transferred, 0);
    }
    // The hash is finished and both handles are released even after a read failure, so nothing is
    // left open; the digest is then discarded.
    unsigned char Digest[32] = {};
    BCryptFinishHash(Hash, Digest, sizeof Digest, 0);
    BCryptDestroyHash(Hash);
    BCryptCloseAlgorithmProvider(Algorithm, 0);
    if (ReadFailed) {
        Error = SystemErrorText(static_cast<int>(File.LastError));
        return {};
    }
    static constexpr char Hex[] = "0123456789abcdef";
    std::string Text;
    // The fixed 32-byte digest always gives 64 hex characters, high nibble first.
    for (unsigned char B : Digest) {
        Text += Hex[B >> 4];
        Text += Hex[B & 0x0F];
    }
    return Text;
}

} // namespace zorsd
