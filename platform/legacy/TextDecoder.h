#pragma once

#include <QString>

struct UConverter;

namespace legacy {

// Turns a stored text value into a string: Jet 3 keeps text in the Japanese
// code page (CP932), Jet 4 in UCS-2, optionally in its one-byte compressed form.
class TextDecoder {
public:
    explicit TextDecoder(bool codePage);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // False when the bytes cannot be text of that form: an odd UCS-2 length, or
    // bytes that are not CP932.
    bool decode(const char* data, qsizetype size, QString& text);

private:
    UConverter* m_converter = nullptr;
};

} // namespace legacy
