/*
 * Stores property values in a plain map. A name that is missing reads as the default the caller
 * passes. A write equal to its default removes the name, so writing Pattern "*.*" with default
 * "*.*" leaves no key.
 */
#include "FoldkitVariantBag.h"

QVariant FoldkitVariantBag::ReadProperty(const QString& name, const QVariant& defaultValue)
{
    const auto it = m_values.constFind(name);
    return it == m_values.constEnd() ? defaultValue : it.value();
}

void FoldkitVariantBag::WriteProperty(const QString& name, const QVariant& value,
                                      const QVariant& defaultValue)
{
    if (value == defaultValue)
        m_values.remove(name);
    else
        m_values.insert(name, value);
}
