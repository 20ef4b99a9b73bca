// What an "open address" key may open: a web or mail address, never a local file or program.
#pragma once

#include <optional>
#include <string>

// The URL for the address `text`: as it is when it has the scheme http, https or ftp (in any case)
// followed by a host, or mailto; a host name without scheme ("example.org/x", "www.example.org:8080") as
// http://www.<text> (no second "www."). Nullopt for every other scheme (file:, javascript:, ...),
// for a path ("/usr/bin/www.x", "./x", "~/x") and for text with control characters or blanks.
std::optional<std::string> AddressKeyUrl(const std::string& text);

// Hands `text` to the desktop's opener (xdg-open) when AddressKeyUrl accepts it; false otherwise
// or when the opener could not be started.
bool OpenWebAddress(const std::string& text);
