// Level passwords as the setup file and the configuration keep them: a salted
// Argon2id hash in libsodium's text form, never the plain password. A password
// is 1 to 10 characters and is taken in lower case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvx {

inline constexpr std::size_t maxPasswordLength = 10;

// The stored form of a password (lower-cased first) with a fresh salt; nothing
// when the password is empty or longer than 10 characters, or hashing fails.
// The text holds no ';', blank or line end.
std::optional<std::string> hashPassword(std::string_view password);

// Whether an entry (its first 10 characters, lower-cased) is the password of
// a stored hash. An empty entry or an empty stored text matches nothing.
bool passwordMatches(std::string_view entry, std::string_view stored);

// Whether a text is a stored hash (Argon2id text form) rather than a plain password.
bool isStoredHash(std::string_view text);

}  // namespace kvx
