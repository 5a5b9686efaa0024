#include "setup/password_hash.h"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace kvx {

namespace {

constexpr std::string_view hashPrefix = "$argon2id$";

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A lower-cased copy of a password in a fixed buffer that wipes itself.
class LowerCasedPassword {
public:
    explicit LowerCasedPassword(std::string_view text)
    {
        size_ = std::min(text.size(), maxPasswordLength);
        for (std::size_t i = 0; i < size_; ++i) {
            const char c = text[i];
            chars_[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    ~LowerCasedPassword() { sodium_memzero(chars_.data(), chars_.size()); }
    LowerCasedPassword(const LowerCasedPassword&) = delete;
    LowerCasedPassword& operator=(const LowerCasedPassword&) = delete;

    const char* data() const { return chars_.data(); }
    std::size_t size() const { return size_; }

private:
    std::array<char, maxPasswordLength + 1> chars_{};
    std::size_t size_ = 0;
};

bool isHashCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '=' ||
           c == ',' || c == '+' || c == '/';
}

}  // namespace

std::optional<std::string> hashPassword(std::string_view password)
{
    if (password.empty() || password.size() > maxPasswordLength || !sodiumReady())
        return std::nullopt;
    const LowerCasedPassword plain(password);
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), plain.data(), plain.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out.data());
}

bool passwordMatches(std::string_view entry, std::string_view stored)
{
    if (entry.empty() || stored.empty() || !isStoredHash(stored) || !sodiumReady())
        return false;
    const LowerCasedPassword plain(entry);
    const std::string storedText(stored);
    return crypto_pwhash_str_verify(storedText.c_str(), plain.data(), plain.size()) == 0;
}

bool isStoredHash(std::string_view text)
{
    if (text.size() <= hashPrefix.size() || text.size() >= crypto_pwhash_STRBYTES ||
        text.substr(0, hashPrefix.size()) != hashPrefix)
        return false;
    for (const char c : text)
        if (!isHashCharacter(c))
            return false;
    if (!sodiumReady())
        return false;
    // The parameters must decode; whether they match today's cost does not matter.
    const std::string storedText(text);
    return crypto_pwhash_str_needs_rehash(storedText.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

}  // namespace kvx
