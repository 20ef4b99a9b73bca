// The desktop clipboard as text typing needs it; the window provides the implementation.
#pragma once

#include <optional>
#include <string>

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // The clipboard's text now; nothing when it holds no text (or none could be read).
    virtual std::optional<std::string> GetText() = 0;
    // Offers `utf8` as the clipboard's text; false when the clipboard could not be taken.
    virtual bool SetText(const std::string& utf8) = 0;
    // Gives up the clipboard's content.
    virtual void Clear() = 0;
};
