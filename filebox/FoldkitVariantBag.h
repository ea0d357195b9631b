#pragma once

#include "FoldkitPropertyBag.h"

#include <QVariantMap>

// A property bag over a plain map; hosts keep the map wherever they store a
// window's design values (QSettings takes it as it is).
class FOLDKIT_EXPORT FoldkitVariantBag : public FoldkitPropertyBag {
public:
    FoldkitVariantBag() = default;
    explicit FoldkitVariantBag(const QVariantMap& values) : m_values(values) {}

    QVariant ReadProperty(const QString& name, const QVariant& defaultValue) override;
    void WriteProperty(const QString& name, const QVariant& value,
                       const QVariant& defaultValue) override;

    const QVariantMap& values() const { return m_values; }

private:
    QVariantMap m_values;
};
