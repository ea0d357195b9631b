/*
 * Converts stored text values to QString, through an ICU converter for the Japanese code page or
 * by hand for UCS-2. The constructor opens the converter only in code-page mode and sets it to
 * stop on bad bytes. decode() chooses its path by whether a converter exists, and the destructor
 * closes it.
 */
#include "platform/legacy/TextDecoder.h"

#include "platform/db/DbError.h"

#include <unicode/ucnv.h>

namespace legacy {

TextDecoder::TextDecoder(bool codePage)
{
    if (!codePage)
        return;
    UErrorCode status = U_ZERO_ERROR;
    m_converter = ucnv_open("windows-31j", &status);
    if (U_FAILURE(status) || !m_converter)
        throw db::Error(db::err::NotSupported,
                        QStringLiteral("日本語コードページ（CP932）の変換が使えません。"));
    // Bytes that are no Japanese text fail the value instead of becoming U+FFFD.
    ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        throw db::Error(db::err::NotSupported,
                        QStringLiteral("日本語コードページ（CP932）の変換が使えません。"));
}

TextDecoder::~TextDecoder()
{
    if (m_converter)
        ucnv_close(m_converter);
}

bool TextDecoder::decode(const char* data, qsizetype size, QString& text)
{
    if (m_converter) {
        text.resize(size); // CP932 never gives more UTF-16 units than bytes
        UErrorCode status = U_ZERO_ERROR;
        // The converter is reused by every call, so its state is reset first.
        ucnv_resetToUnicode(m_converter);
        const int32_t n = ucnv_toUChars(m_converter, reinterpret_cast<UChar*>(text.data()),
                                        int32_t(text.size()), data, int32_t(size), &status);
        // The not-terminated warning only means the output filled the buffer with no room for a
        // terminating zero, which is acceptable here.
        if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
            return false;
        text.resize(n);
        return true;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // The FF FE mark starts the compressed form: FF FE 41 42 gives "AB".
    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) {
        // Compressed: one byte per character, a zero byte switches to and from
        // two-byte characters.
        text.clear();
        text.reserve(size);
        bool compressed = true;
        for (qsizetype i = 2; i < size;) {
            if (bytes[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                text.append(QChar(char16_t(bytes[i])));
                ++i;
            } else {
                // A two-byte character cut off by the end of the value fails the value.
                if (i + 1 >= size)
                    return false;
                text.append(QChar(char16_t(bytes[i] | bytes[i + 1] << 8)));
                i += 2;
            }
        }
        return true;
    }
    // Plain UCS-2 is little-endian pairs: 41 00 42 00 gives "AB", and an empty value gives an
    // empty string.
    if (size % 2 != 0)
        return false;
    text.resize(size / 2);
    for (qsizetype i = 0; i < size / 2; ++i)
        text[i] = QChar(char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return true;
}

} // namespace legacy
