/*
 * Hashes a file with OpenSSL's EVP SHA-256, reading 64 KiB blocks and returning lower-case hex. An
 * open or read failure gives errno's text in Error; a context that cannot be made or initialised
 * gives a fixed text.
 */
#include "archive/Sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "support/Text.h"

namespace zorsd {

std::string Sha256OfFile(const std::string& Path, std::string& Error) {
    Error.clear();
    // The deleter closes the file on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> File(std::fopen(Path.c_str(), "rb"), &std::fclose);
    if (!File) {
        Error = SystemErrorText(errno);
        return {};
    }
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> Ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!Ctx || EVP_DigestInit_ex(Ctx.get(), EVP_sha256(), nullptr) != 1) {
        Error = "SHA-256 недоступен";
        return {};
    }
    std::vector<unsigned char> Buffer(1 << 16);
    size_t N;
    while ((N = std::fread(Buffer.data(), 1, Buffer.size(), File.get())) > 0)
        EVP_DigestUpdate(Ctx.get(), Buffer.data(), N);
    // fread returns 0 both at end of file and on error; ferror tells them apart.
    if (std::ferror(File.get())) {
        Error = SystemErrorText(errno);
        return {};
    }
    unsigned char Digest[EVP_MAX_MD_SIZE];
    unsigned int Size = 0;
    EVP_DigestFinal_ex(Ctx.get(), Digest, &Size);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string Text;
    // Two digits per byte, high nibble first: 0xA3 gives "a3"; SHA-256 gives 32 bytes, so 64
    // characters.
    for (unsigned int I = 0; I < Size; ++I) {
        Text += Hex[Digest[I] >> 4];
        Text += Hex[Digest[I] & 0x0F];
    }
    return Text;
}

} // namespace zorsd
